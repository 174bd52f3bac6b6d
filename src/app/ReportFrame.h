#pragma once
// What every report of the program holds around its own rows, whatever it reports: the
// program, the computer, when, on which machine, the log, and how the program ended. The
// update report and the verify report share it, so a script reads both alike and tells
// them by their mode.
#include <cstdint>
#include <optional>
#include <string>

namespace flox {

struct ReportFrame {
  std::wstring tool;
  std::wstring version;
  std::wstring host;
  std::wstring started;  // local time, ISO 8601 with the offset from UTC
  std::wstring ended;
  std::optional<std::wstring> simulatedMachine;  // the --simulate file; none: this computer
  std::wstring logFile;
  // The process's exit code, and the one the work's own outcome gave; they differ when not
  // one line reached the log (exitCode 4) or the work could not be done.
  std::int32_t exitCode = 1;
  std::int32_t runExitCode = 1;
  std::wstring problem;  // why the program could not work, when it could not
};

// A frame opened now: this program and version, this computer, the simulated machine (none:
// this computer's drives) and the log the program writes.
ReportFrame OpenReportFrame(const std::optional<std::wstring>& simulatedMachine, std::wstring logFile);

}  // namespace flox
