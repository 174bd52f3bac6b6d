#pragma once
// The tool's log: one plain-text file, one timestamped line per call, appended across
// runs. Lines are "%Y_%m_%d-%H:%M:%S", a space, the message and CR LF, written in the
// system code page. The file is opened and closed for every line and shared with other
// writers; each line goes out in one write and is synced before the call returns. A line
// that cannot be written is dropped, and counted (LogRecord) so that the program can tell
// the user that the run was not recorded; a CR or LF inside a message is written as '?', so
// that one call is always one line. Callers on several threads are served one line at a
// time.
#include <cstdint>
#include <string>
#include <string_view>

#include "log/Format.h"

namespace flox {

// Full path of the log file; empty until the main window's start-up sets it, and while it
// is empty every line is dropped.
std::wstring& LogFilePath();

// Appends one line whose message is taken literally (a '%' in it is written as it is).
void WriteLogLine(std::wstring_view message);

// Appends one line formatted printf-style (see Format.h).
template <typename... Args>
void WriteLog(std::wstring_view pattern, const Args&... args) {
  WriteLogLine(FormatText(pattern, args...));
}

// How many lines reached the log file and how many were lost (the file could not be opened
// or written; lines before a path is set are not counted) since the program started or ResetLogRecord was called.
struct LogRecordCounts {
  std::uint64_t written = 0;
  std::uint64_t lost = 0;
};
LogRecordCounts LogRecord();
void ResetLogRecord();

// Directory of the running program, without a trailing separator.
std::wstring GetModuleDirectory();

// Everything in path before its last separator; the whole path when it has none.
std::wstring DirectoryOfPath(std::wstring_view path, wchar_t separator);

}  // namespace flox
