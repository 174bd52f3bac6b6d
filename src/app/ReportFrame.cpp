/*
 * Fills in what is known when a report starts. The end time and problem stay empty and both exit
 * codes stay 1 until the caller sets them.
 */
#include "app/ReportFrame.h"

#include "app/RunReport.h"
#include "app/StringTable.h"
#include "platform/FileSystem.h"

namespace flox {

ReportFrame OpenReportFrame(const std::optional<std::wstring>& simulatedMachine, std::wstring logFile) {
  ReportFrame frame;
  frame.tool = LoadResourceString(IDS_TITLE);
  frame.version = LoadResourceString(IDS_VERSION);
  frame.host = platform::HostName();
  frame.started = ReportTimeNow();
  frame.simulatedMachine = simulatedMachine;
  frame.logFile = std::move(logFile);
  return frame;
}

}  // namespace flox
