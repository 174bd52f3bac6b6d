#pragma once
// How a run treats the drives beyond the tool's own command line, for administrators who
// roll an update out with configuration management:
//   --dry-run       everything up to the first write happens (scan, list, model-table and
//                   image choice, SMART read); nothing is written, and each row says what
//                   a real run would do to the drive.
//   --skip-current  a drive whose running revision already is its target revision is
//                   left as it is, so that running the tool again changes nothing.
// Without them every ticked drive is written, also one already at the target revision.
#include <string_view>

namespace flox {

class CommandLineTokens;

inline constexpr std::wstring_view kDryRunOption = L"--dry-run";
inline constexpr std::wstring_view kSkipCurrentOption = L"--skip-current";

struct RunMode {
  bool dryRun = false;
  bool skipCurrent = false;
};

// The mode the tokens of the command line ask for; each option is a token of its own,
// written exactly so.
RunMode RunModeFromCommandLine(const CommandLineTokens& commandLine);

// True for an argument that RunModeFromCommandLine reads.
bool IsRunModeOption(std::wstring_view argument);

}  // namespace flox
