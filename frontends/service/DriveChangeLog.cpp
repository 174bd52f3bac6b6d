// The log line of every change a command makes to a drive, successful or not, and the
// change's record for the change history.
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

ChangeRecord& NoteChange(ServiceRun& run) {
  if (!run.change) run.change.emplace();
  return *run.change;
}

void NoteFailedChange(ServiceRun& run, std::string stage, std::string reason) {
  ChangeRecord& record = NoteChange(run);
  record.outcome = ChangeOutcome::Failure;
  record.stage = std::move(stage);
  record.reason = std::move(reason);
}

void LogChange(ServiceRun& run, std::string_view command, const DriveChange& change) {
  WriteLog(L"[INFO][flox-service] %S on %s: %S", command, DescribeDrive(run.disk), ChangeText(change));
  NoteChange(run);
}

int ReportFailedChange(ServiceRun& run, std::string_view what, const DriveChange& change, const char* stage) {
  WriteLog(L"[ERROR][flox-service] %S failed on %s: %S", what, DescribeDrive(run.disk), ChangeText(change));
  NoteFailedChange(run, stage, std::string(what) + " failed: " + ChangeText(change));
  run.err << "flox-service: " << what << " failed on " << Utf8(DescribeDrive(run.disk)) << " (details in the log)\n";
  return kExitFailed;
}

int ReportUnreadChange(ServiceRun& run, std::string_view what) {
  NoteFailedChange(run, kStageReadBack, std::string(what) + " failed");
  return ReportFailure(run, what);
}

}  // namespace flox::service
