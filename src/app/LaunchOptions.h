#pragma once
// The options of the programs beyond the tool's own command line: which machine to run
// on, where to keep a simulated machine's state, help and version. The tool's own options
// ("/s", "/log=", "/l=") are read from CommandLine by the application, and "/" tokens it
// does not know are passed over as the tool always did. An argument beginning with "-"
// that no side knows is an error: a mistyped --simulate must never put the drives of this
// computer where a simulated machine was meant.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace flox {

struct LaunchOptions {
  // Every argument after the program name, each one token whole.
  CommandLineTokens CommandLine;
  // --simulate=FILE: run on the simulated machine of that file instead of the real drives.
  std::optional<std::wstring> SimulateFile;
  // --save-machine=FILE: write the simulated machine's state there after the run.
  std::optional<std::wstring> SaveMachineFile;
  // --journal: the saved machine keeps every command each drive received in the run.
  bool SaveJournal = false;
  // --fast: a simulated machine's drives answer at once instead of taking the time their
  // machine file gives them; nothing changes on real drives.
  bool Fast = false;
  // --capture-machine=FILE: record the drives of this computer as a machine file there
  // instead of running the tool.
  std::optional<std::wstring> CaptureMachineFile;
  // --history-file=FILE (or /history-file=FILE): the change history to append to instead of
  // the default one; --no-history (or /no-history): write none.
  std::optional<std::wstring> HistoryFile;
  bool NoHistory = false;
  // --verify (or /verify, any letter case): check, reading only, which drives of the
  // history run their target revision now, instead of updating anything.
  bool Verify = false;
  // --history: print this computer's change history instead of running; --json: as its
  // records, one JSON object a line.
  bool History = false;
  bool Json = false;
  bool Anonymize = false;  // --anonymize: the capture hides serial numbers and PPIDs
  bool Help = false;       // --help or -h
  bool Version = false;    // --version
  // What is wrong with the options; empty when they can be used.
  std::wstring Error;
};

// frontEndOptions: the names of the options "--name=VALUE" that a front end reads itself
// (flox-gui's "--screenshots"); they are not errors.
LaunchOptions ParseLaunchOptions(const std::vector<std::wstring>& arguments,
                                 std::span<const std::wstring_view> frontEndOptions = {});

// The text of --help for a program of this name.
std::wstring HelpText(std::wstring_view programName);
// The text of --version.
std::wstring VersionText(std::wstring_view programName);

}  // namespace flox
