#pragma once
// What a check after a restart found, as the JSON report of /report=FILE: the run report's
// frame with "mode": "verify", one row per judged drive and the count of each verdict
// (docs/run-report.schema.json).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReportFrame.h"
#include "app/VerifyRun.h"

namespace flox {

struct VerifyReport : ReportFrame {
  std::wstring historyFile;  // the history the check read
  std::vector<VerifyRow> rows;
};

// The report as JSON text (UTF-8), laid out one key per line.
std::string VerifyReportJson(const VerifyReport& report);

// Writes the report at once as a whole, as the update report is written. False when it
// cannot be written.
bool WriteVerifyReport(std::wstring_view path, const VerifyReport& report);

}  // namespace flox
