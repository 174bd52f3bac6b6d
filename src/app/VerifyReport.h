#pragma once
// What a check after a restart found, as the JSON report of /report=FILE: the run report's
// frame with "mode": "verify", one row per judged drive and the count of each verdict
// (docs/run-report.schema.json).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/VerifyRun.h"

namespace flox {

struct VerifyReport {
  std::wstring tool;
  std::wstring version;
  std::wstring host;
  std::wstring started;
  std::wstring ended;
  std::optional<std::wstring> simulatedMachine;  // the --simulate file; none: this computer
  std::wstring logFile;
  std::wstring historyFile;  // the history the check read
  std::vector<VerifyRow> rows;
  // The process's exit code, and the one the verdicts gave (they differ when the log was
  // lost or the check could not be made).
  std::int32_t exitCode = 1;
  std::int32_t runExitCode = 1;
  std::wstring problem;  // why the check could not be made, when it could not
};

// The report as JSON text (UTF-8), laid out one key per line.
std::string VerifyReportJson(const VerifyReport& report);

// Writes the report at once as a whole, as the update report is written. False when it
// cannot be written.
bool WriteVerifyReport(std::wstring_view path, const VerifyReport& report);

}  // namespace flox
