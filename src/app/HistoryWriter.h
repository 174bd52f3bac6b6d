#pragma once
// The one way a program writes its change records: to the history file the options name,
// or the default one, each record appended as soon as it is known, so that a run stopped
// half way keeps the records of the drives it had finished. A record that cannot be written
// does not stop the run (the drives were changed all the same, so the exit code stays the
// run's); each loss is logged, and Finish says the total to the user, even in a silent run.
#include <cstddef>
#include <string>

#include "app/ChangeHistory.h"
#include "app/LaunchOptions.h"
#include "app/SessionRunner.h"

namespace flox {

class HistoryWriter {
 public:
  // Writes nothing when the options say --no-history. logFile is the log the losses are
  // written to; warn reaches the user even in a silent run.
  HistoryWriter(const LaunchOptions& options, std::wstring logFile, ProblemReport warn);

  bool Enabled() const { return !path_.empty(); }
  const std::wstring& Path() const { return path_; }

  // Appends the record now; false when it could not be written (the log says so).
  bool Append(const ChangeRecord& record);

  // Says, in the log and through warn, how many records were lost and why the last one
  // was; nothing when none was.
  void Finish();

  std::size_t Written() const { return written_; }
  std::size_t Lost() const { return lost_; }

 private:
  void Log(const std::wstring& line) const;

  std::wstring path_;
  std::wstring logFile_;
  ProblemReport warn_;
  std::size_t written_ = 0;
  std::size_t lost_ = 0;
  std::wstring lastReason_;  // why the last record that was lost could not be written
};

}  // namespace flox
