/*
 * Builds the JSON report of a check and writes it to a file. The shared frame supplies the head,
 * the history path, drive rows and verdict counts are added after it, and ReportFrameText makes
 * the final text from both.
 */
#include "app/VerifyReport.h"

#include "app/ReportFrameJson.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

using Json = ReportJson;

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

// An absent value is written as null, so its key stays in the row and a real 0 remains
// distinguishable.
template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json RowJson(const VerifyRow& row) {
  Json json;
  json["drive_number"] = OrNull(row.driveNumber);
  json["model"] = row.model;
  json["serial"] = row.serial;
  json["wwn"] = OrNull(row.wwn);
  json["bus_route"] = row.busRoute;
  json["verdict"] = VerifyVerdictName(row.verdict);
  json["why"] = row.why;
  json["revision_now"] = OrNull(row.revisionNow);
  json["revision_before"] = OrNull(row.revisionBefore);
  json["target_revision"] = OrNull(row.targetRevision);
  json["power_cycles_then"] = OrNull(row.powerCyclesThen);
  json["power_cycles_now"] = OrNull(row.powerCyclesNow);
  json["record_time"] = OrNull(row.recordTime);
  return json;
}

}  // namespace

std::string VerifyReportJson(const VerifyReport& report) {
  Json json = ReportFrameHead(report, "verify");
  json["history_file"] = Text(report.historyFile);
  // Created before the loop so that a check without rows still gives an empty array.
  json["drives"] = Json::array();
  for (const VerifyRow& row : report.rows) json["drives"].push_back(RowJson(row));
  const auto counts = CountVerdicts(report.rows);
  json["verify_summary"] = Json::object();
  // counts is indexed in the order of kAllVerifyVerdicts, so names and numbers must come from the
  // same index. Verdicts no row has are written as 0.
  for (std::size_t i = 0; i < kAllVerifyVerdicts.size(); ++i) {
    json["verify_summary"][VerifyVerdictName(kAllVerifyVerdicts[i])] = counts[i];
  }
  return ReportFrameText(json, report);
}

bool WriteVerifyReport(std::wstring_view path, const VerifyReport& report) {
  return platform::ReplaceFile(path, VerifyReportJson(report));
}

}  // namespace flox
