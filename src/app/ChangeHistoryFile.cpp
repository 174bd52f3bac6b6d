/*
 * Appends change records to the history file and reads the whole file back into memory, line by
 * line. Each line goes to ParseChangeRecordLine first, and only a refused one to IsCutOffLine,
 * which decides between a warning and failure of the whole read.
 */
#include "app/ChangeHistoryFile.h"

#include "platform/BoundedFileRead.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {

bool AppendChangeRecord(std::wstring_view path, const ChangeRecord& record, std::wstring* reason) {
  return platform::AppendLineToSharedFile(path, ChangeRecordLine(record) + "\n", reason);
}

ChangeHistoryRead ReadChangeHistory(std::wstring_view path) {
  ChangeHistoryRead read;
  std::vector<std::uint8_t> bytes;
  const platform::BoundedReadResult result = platform::ReadFileOfAtMost(path, kMaxChangeHistoryBytes, bytes);
  // Existence is asked only after opening failed, so a file that is there but cannot be opened is
  // still an error.
  if (result == platform::BoundedReadResult::CannotOpen && !platform::FileExists(path)) {
    read.ok = true;  // no run has written one yet
    return read;
  }
  if (result != platform::BoundedReadResult::Read) {
    read.error = std::wstring(path) + L" " + platform::BoundedReadProblem(result, kMaxChangeHistoryBytes);
    return read;
  }
  const std::string text(bytes.begin(), bytes.end());
  std::size_t start = 0;
  // Lines count from 1 for the messages. A final newline starts no further line: in "a\nb\n" start
  // goes 0, 2, 4 and stops at the size.
  for (std::size_t number = 1; start < text.size(); ++number) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    std::string problem;
    if (std::optional<ChangeRecord> record = ParseChangeRecordLine(line, problem)) {
      read.records.push_back(std::move(*record));
    } else if (IsCutOffLine(line)) {
      read.warnings.push_back(L"line " + std::to_wstring(number) + L" of " + std::wstring(path) +
                              L" is a record cut off while it was written (the run was stopped); it was skipped.");
    } else {
      read.error = L"line " + std::to_wstring(number) + L" of " + std::wstring(path) + L" is not a history record: " +
                   platform::Utf8ToWide(problem);
      // Drops what was read so far, so that a failed read never carries a partial history.
      read.records.clear();
      read.warnings.clear();
      return read;
    }
  }
  read.ok = true;
  return read;
}

}  // namespace flox
