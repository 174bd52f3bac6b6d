#pragma once
// The program keeps every text wide. These are the only places where texts cross into
// 8-bit form.
//
// On Windows the code page conversions are the system's own (the ANSI code page). The
// "system code page" of a POSIX build is ISO-8859-1: every byte maps to the wide
// character of the same value, so identity fields, the PPID page and log lines survive
// the trip to wide text and back byte for byte. A character outside the code page becomes
// one '?', as the Windows conversion does with its default replacement.
//
// File system names and terminal output use UTF-8 instead (Utf8 functions), because that
// is what the kernel and the terminal expect on Linux. The UTF-8 decoder is strict: an
// overlong form, a surrogate, a code point above U+10FFFF, a stray or missing continuation
// byte each become one U+FFFD, and the bytes after it are decoded as they stand.
//
// A wide character is 32 bits on Linux (UTF-32) and 16 bits on Windows (UTF-16, with
// surrogate pairs above U+FFFF). The codec is written for both widths over char16_t and
// char32_t; the wchar_t functions are the width this compiler has.
#include <string>
#include <string_view>

namespace flox::platform {

std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

// The same conversions for a code unit of either width (char16_t, char32_t or wchar_t).
// A lone surrogate or a value above U+10FFFF in the units becomes U+FFFD in UTF-8, and '?'
// in the code page.
template <class Unit>
std::basic_string<Unit> Utf8ToUnits(std::string_view text);
template <class Unit>
std::string UnitsToUtf8(std::basic_string_view<Unit> text);
template <class Unit>
std::string UnitsToAnsi(std::basic_string_view<Unit> text);

}  // namespace flox::platform
