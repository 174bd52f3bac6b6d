#pragma once
// The history file on disk: records appended one whole line at a time, and read back.
#include <string>
#include <string_view>
#include <vector>

#include "app/ChangeHistory.h"

namespace flox {

// Far beyond years of runs on one computer (a record is about a kilobyte).
inline constexpr std::uint64_t kMaxChangeHistoryBytes = 256ull * 1024 * 1024;

// Appends the record as one line in a single write, synced to the disk before it returns,
// so that a run killed at any moment loses at most its own unfinished line; the file is
// created when missing and never rewritten. False when it cannot be written, with why in
// reason when one is given ("No such file or directory"); the caller says so (a history
// that cannot be written does not stop a run).
bool AppendChangeRecord(std::wstring_view path, const ChangeRecord& record, std::wstring* reason = nullptr);

struct ChangeHistoryRead {
  bool ok = false;
  std::vector<ChangeRecord> records;  // in the order they were written
  // Lines cut off by a run that was stopped while writing them: skipped, each said here.
  std::vector<std::wstring> warnings;
  std::wstring error;  // when not ok: which line is wrong and how, or why the file is unreadable
};

// The records of the history file; a file that does not exist is an empty history. A line
// cut off in the middle of its record is skipped with a warning; any other line that is
// not a record makes the whole read fail, naming the line, since a history read only in
// part would tell a wrong story.
ChangeHistoryRead ReadChangeHistory(std::wstring_view path);

}  // namespace flox
