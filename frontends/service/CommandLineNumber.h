#pragma once
// The one reading of a number on flox-service's command line (--drive=N, --type=T, the
// vth ranges, uart's pages, nvme-vu-log's --length, --a and --b): decimal digits, or "0x"
// and hexadecimal digits. No sign, no blank and no other base: "010" is ten, "-1" and
// " 1" are no numbers, so that a typing mistake is refused instead of read as something
// else.
#include <cstdint>
#include <optional>
#include <string_view>

namespace flox::service {

// The number, or nothing when text is none or is above max.
std::optional<std::uint64_t> ParseNumber(std::wstring_view text, std::uint64_t max);

// The same into a field of the command: false, with value unchanged, when it does not fit.
bool ParseNumber(std::wstring_view text, std::int32_t& value);
bool ParseNumber(std::wstring_view text, std::uint32_t& value);

}  // namespace flox::service
