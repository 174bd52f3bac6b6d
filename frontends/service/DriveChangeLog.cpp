// The log line of every change a command makes to a drive, successful or not.
#include <ostream>
#include <string>

#include "log/LogFile.h"
#include "service/ServiceCommand.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

// "<field> <before> -> <after>[; <detail>]", or "<field> still <before>" when the drive
// holds what it held.
std::string ChangeText(const DriveChange& change) {
  std::string text = change.field + ' ';
  text += change.before == change.after ? "still " + change.before : change.before + " -> " + change.after;
  if (!change.detail.empty()) text += "; " + change.detail;
  return text;
}

}  // namespace

void LogChange(const ServiceRun& run, std::string_view command, const DriveChange& change) {
  WriteLog(L"[INFO][flox-service] %S on %s: %S", command, DescribeDrive(run.disk), ChangeText(change));
}

int ReportFailedChange(ServiceRun& run, std::string_view what, const DriveChange& change) {
  WriteLog(L"[ERROR][flox-service] %S failed on %s: %S", what, DescribeDrive(run.disk), ChangeText(change));
  run.err << "flox-service: " << what << " failed on " << Utf8(DescribeDrive(run.disk)) << " (details in the log)\n";
  return kExitFailed;
}

}  // namespace flox::service
