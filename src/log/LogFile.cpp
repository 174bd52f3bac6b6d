#include "log/LogFile.h"

#include <algorithm>
#include <mutex>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::mutex& OneWriter() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by OneWriter.
LogRecordCounts& Counts() {
  static LogRecordCounts counts;
  return counts;
}

}  // namespace

std::wstring& LogFilePath() {
  static std::wstring path;
  return path;
}

LogRecordCounts LogRecord() {
  const std::lock_guard lock(OneWriter());
  return Counts();
}

void ResetLogRecord() {
  const std::lock_guard lock(OneWriter());
  Counts() = {};
}

void WriteLogLine(std::wstring_view message) {
  const std::wstring& path = LogFilePath();
  if (path.empty()) return;
  const std::wstring timestamp = platform::LocalTimeText("%Y_%m_%d-%H:%M:%S");
  // The message makes the round trip through the code page, so characters it cannot hold
  // are written as its replacement character.
  std::string line = platform::WideToAnsi(timestamp);
  line += ' ';
  std::string text = platform::WideToAnsi(message);
  // One call is one line: a line break inside the message (a drive may answer anything in
  // its serial number) would start a line without a timestamp that no reader can place.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  line += text;
  line += "\r\n";
  // Drives updated side by side log their failures from threads of their own: one writer
  // at a time, so that a line is never split by another (a write may go out in pieces, and
  // a short write is taken back by cutting the file to where the line began).
  const std::lock_guard lock(OneWriter());
  const bool written = platform::AppendToSharedFile(path, line);
  ++(written ? Counts().written : Counts().lost);
}

std::wstring DirectoryOfPath(std::wstring_view path, wchar_t separator) {
  const std::size_t last = path.rfind(separator);
  if (last == std::wstring_view::npos) return std::wstring(path);
  return std::wstring(path.substr(0, last));
}

std::wstring GetModuleDirectory() { return DirectoryOfPath(platform::ModuleFilePath(), platform::kPathSeparator); }

}  // namespace flox
