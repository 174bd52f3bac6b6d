#pragma once
// The files the diagnostic exports write. CSV reports are text written in text mode:
// every line feed goes to the file as CR LF. Raw dumps go to the file unchanged. An export
// builds its whole text first and writes it once through the whole-file writer
// (platform/FileSystem.h): it is never appended to by name, so a link swapped in between
// two writes cannot take the drive's data elsewhere.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "log/Format.h"
#include "platform/TextCodec.h"

namespace flox::diagnostics {

// Creates (or empties) the file and writes text into it; false when it cannot be written.
bool CreateTextFile(const std::wstring& path, std::string_view text);
// Creates (or empties) the file with these bytes.
bool CreateRawFile(const std::wstring& path, std::span<const std::uint8_t> bytes);

// Where an export goes when its caller names no file: a file of this name beside the
// program, or in the current folder when the program runs from a folder of installed
// programs (platform/InstalledLocation.h), which is no place for a drive's data.
std::wstring DefaultExportPath(std::wstring_view fileName);
// The same for a program that runs from programDirectory.
std::wstring DefaultExportPathFor(std::wstring_view programDirectory, std::wstring_view fileName);

// A row of text formatted printf-style (log/Format.h) in the system code page.
template <typename... Args>
std::string Row(std::wstring_view pattern, const Args&... args) {
  return platform::WideToAnsi(FormatText(pattern, args...));
}

}  // namespace flox::diagnostics
