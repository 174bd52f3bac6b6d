#pragma once
// The JSON of a report's frame, for the writers of the reports.
#include <nlohmann/json.hpp>
#include <string>

#include "app/ReportFrame.h"

namespace flox {

using ReportJson = nlohmann::ordered_json;

// The opening keys: mode ("update", "verify"), the program, the computer, the times, the
// machine and the log.
ReportJson ReportFrameHead(const ReportFrame& frame, const char* mode);

// Adds the closing keys (the exit codes and the problem) and lays the report out one key a
// line. Texts that are not valid UTF-8 (a drive's own) become U+FFFD rather than failing
// the whole report.
std::string ReportFrameText(ReportJson& json, const ReportFrame& frame);

}  // namespace flox
