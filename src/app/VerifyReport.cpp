#include "app/VerifyReport.h"

#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

using Json = nlohmann::ordered_json;

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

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
  Json json;
  json["mode"] = "verify";
  json["tool"] = Text(report.tool);
  json["version"] = Text(report.version);
  json["host"] = Text(report.host);
  json["started"] = Text(report.started);
  json["ended"] = Text(report.ended);
  json["machine"] = report.simulatedMachine ? Json {{"kind", "simulated"}, {"file", Text(*report.simulatedMachine)}}
                                            : Json {{"kind", "this computer"}, {"file", nullptr}};
  json["log_file"] = Text(report.logFile);
  json["history_file"] = Text(report.historyFile);
  json["drives"] = Json::array();
  for (const VerifyRow& row : report.rows) json["drives"].push_back(RowJson(row));
  const auto counts = CountVerdicts(report.rows);
  json["verify_summary"] = Json::object();
  for (std::size_t i = 0; i < kAllVerifyVerdicts.size(); ++i) {
    json["verify_summary"][VerifyVerdictName(kAllVerifyVerdicts[i])] = counts[i];
  }
  json["exit_code"] = report.exitCode;
  json["run_exit_code"] = report.runExitCode;
  json["problem"] = report.problem.empty() ? Json(nullptr) : Json(Text(report.problem));
  // Texts that are not valid UTF-8 (a drive's own) become U+FFFD rather than failing the
  // whole report.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteVerifyReport(std::wstring_view path, const VerifyReport& report) {
  return platform::ReplaceFile(path, VerifyReportJson(report));
}

}  // namespace flox
