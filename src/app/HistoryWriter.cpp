#include "app/HistoryWriter.h"

#include "app/ChangeHistoryFile.h"
#include "app/CommandLine.h"
#include "log/LogFile.h"

namespace flox {

HistoryWriter::HistoryWriter(const LaunchOptions& options, std::wstring logFile, ProblemReport warn)
    : logFile_(std::move(logFile)), warn_(std::move(warn)) {
  if (!options.NoHistory) path_ = options.HistoryFile.value_or(DefaultHistoryFilePath());
}

void HistoryWriter::Log(const std::wstring& line) const {
  // A front end may not have named its log yet (the main window names it when it starts).
  if (!logFile_.empty()) LogFilePath() = logFile_;
  WriteLog(L"[ERROR] %s", line);
}

bool HistoryWriter::Append(const ChangeRecord& record) {
  if (!Enabled()) return true;
  std::wstring reason;
  if (AppendChangeRecord(path_, record, &reason)) {
    ++written_;
    return true;
  }
  ++lost_;
  lastReason_ = reason.empty() ? L"no reason given" : reason;
  Log(L"The change history " + path_ + L" could not be written (" + lastReason_ + L"): the record of drive " +
      std::to_wstring(record.driveNumber) + L" is lost");
  return false;
}

void HistoryWriter::Finish() {
  if (lost_ == 0) return;
  // The reason of the last loss: a history that cannot be written usually fails each record
  // alike, and the log holds each one's own.
  const std::wstring problem = L"the change history " + path_ + L" could not be written (" + lastReason_ + L"): " +
                               std::to_wstring(lost_) + L" of " + std::to_wstring(lost_ + written_) +
                               L" records are lost";
  Log(problem);
  if (warn_) warn_(problem);
}

}  // namespace flox
