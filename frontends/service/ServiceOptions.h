#pragma once
// The command line of flox-service:
//   flox-service [--simulate=FILE [--fast] [--save-machine=FILE]] [--log=FILE]
//                [--history-file=FILE | --no-history]
//                [[--drive=N] [--serial=S] COMMAND [ARGUMENTS] [--yes]]
// Program options may stand anywhere. The log file is named as flox names it, "/log=FILE"
// or "/l=FILE", or as "--log=FILE"; the change history as flox names it, in either
// spelling ("--history-file=FILE", "/history-file=FILE", "--no-history", "/no-history"). After the command name, other
// "--name=VALUE" options belong to the command (defects --type=T); before it they are usage errors.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace flox::service {

struct ServiceOptions {
  std::optional<std::wstring> SimulateFile;
  std::optional<std::wstring> SaveMachineFile;
  std::optional<std::wstring> LogFile;
  // The change history to append to instead of the default one; NoHistory: write none
  // (LaunchOptions::HistoryFile and NoHistory).
  std::optional<std::wstring> HistoryFile;
  bool NoHistory = false;
  std::optional<std::int32_t> Drive;
  // The drive's serial number, alone or beside Drive: what tells apart the members of a
  // RAID set, which share their adapter drive's number.
  std::optional<std::wstring> Serial;
  bool Fast = false;  // the simulated drives take no time (LaunchOptions::Fast)
  bool Yes = false;
  bool Help = false;
  bool Version = false;
  std::wstring Command;  // empty: list the drives
  std::vector<std::wstring> Arguments;
  std::map<std::wstring, std::wstring> CommandOptions;
  // What is wrong with the command line; empty when it can be used.
  std::wstring Error;
  // The first thing wrong is an option the program does not know, which ends it as it
  // ends flox (exit code 1) rather than as a wrong command (2).
  bool UnknownOption = false;
};

ServiceOptions ParseServiceOptions(const std::vector<std::wstring>& arguments);

}  // namespace flox::service
