#pragma once
// The options of the Linux programs beyond the tool's own command line: which machine to
// run on, where to keep a simulated machine's state, help and version. The tool's own
// options ("/s", "/log=", "/l=") are read from CommandLine by the application; options
// neither side knows are ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flox {

struct LaunchOptions {
  // Every argument after the program name, joined with single spaces.
  std::wstring CommandLine;
  // --simulate=FILE: run on the simulated machine of that file instead of the real drives.
  std::optional<std::wstring> SimulateFile;
  // --save-machine=FILE: write the simulated machine's state there after the run.
  std::optional<std::wstring> SaveMachineFile;
  bool Help = false;     // --help
  bool Version = false;  // --version
  // What is wrong with the options; empty when they can be used.
  std::wstring Error;
};

LaunchOptions ParseLaunchOptions(const std::vector<std::wstring>& arguments);

// The text of --help for a program of this name.
std::wstring HelpText(std::wstring_view programName);
// The text of --version.
std::wstring VersionText(std::wstring_view programName);

}  // namespace flox
