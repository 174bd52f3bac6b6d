/*
 * Turns a report frame into JSON in two steps: ReportFrameHead starts the object, the caller can
 * add its own entries, and ReportFrameText sets the closing fields and returns the text.
 */
#include "app/ReportFrameJson.h"

#include "platform/TextCodec.h"

namespace flox {
namespace {

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

}  // namespace

ReportJson ReportFrameHead(const ReportFrame& frame, const char* mode) {
  ReportJson json;
  json["mode"] = mode;
  json["tool"] = Text(frame.tool);
  json["version"] = Text(frame.version);
  json["host"] = Text(frame.host);
  json["started"] = Text(frame.started);
  json["ended"] = Text(frame.ended);
  json["machine"] = frame.simulatedMachine ? ReportJson {{"kind", "simulated"}, {"file", Text(*frame.simulatedMachine)}}
                                           : ReportJson {{"kind", "this computer"}, {"file", nullptr}};
  json["log_file"] = Text(frame.logFile);
  return json;
}

std::string ReportFrameText(ReportJson& json, const ReportFrame& frame) {
  json["exit_code"] = frame.exitCode;
  json["run_exit_code"] = frame.runExitCode;
  json["problem"] = frame.problem.empty() ? ReportJson(nullptr) : ReportJson(Text(frame.problem));
  // The replace handler substitutes U+FFFD for invalid UTF-8; the default strict handler would
  // throw, and one bad string would cost the whole report.
  return json.dump(2, ' ', false, ReportJson::error_handler_t::replace) + "\n";
}

}  // namespace flox
