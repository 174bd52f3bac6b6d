/*
 * Sets a flag for each token that equals an option exactly, so order and repeats make no
 * difference and other tokens are passed over.
 */
#include "app/RunMode.h"

#include "app/CommandLine.h"

namespace flox {

RunMode RunModeFromCommandLine(const CommandLineTokens& commandLine) {
  RunMode mode;
  for (const std::wstring_view token : commandLine.Tokens()) {
    if (token == kDryRunOption) mode.dryRun = true;
    if (token == kSkipCurrentOption) mode.skipCurrent = true;
  }
  return mode;
}

bool IsRunModeOption(std::wstring_view argument) { return argument == kDryRunOption || argument == kSkipCurrentOption; }

}  // namespace flox
