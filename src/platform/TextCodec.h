#pragma once
// The program keeps every text wide. These are the only places where texts cross into
// 8-bit form.
//
// The "system code page" of this port is ISO-8859-1: every byte maps to the wide
// character of the same value, so identity fields, the PPID page and log lines survive
// the trip to wide text and back byte for byte. A wide character outside the code page
// becomes '?', as the Windows conversion does with its default replacement.
//
// File system names and terminal output use UTF-8 instead (Utf8 functions), because that
// is what the kernel and the terminal expect on Linux.
#include <string>
#include <string_view>

namespace flox::platform {

std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace flox::platform
