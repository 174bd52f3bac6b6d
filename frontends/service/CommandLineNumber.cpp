#include "service/CommandLineNumber.h"

#include <limits>

namespace flox::service {
namespace {

// The value of one digit in base, or base itself for a character that is none.
std::uint64_t DigitValue(wchar_t c, std::uint64_t base) {
  std::uint64_t value = base;
  if (c >= L'0' && c <= L'9') value = static_cast<std::uint64_t>(c - L'0');
  else if (c >= L'a' && c <= L'f') value = static_cast<std::uint64_t>(c - L'a') + 10;
  else if (c >= L'A' && c <= L'F') value = static_cast<std::uint64_t>(c - L'A') + 10;
  return value < base ? value : base;
}

}  // namespace

std::optional<std::uint64_t> ParseNumber(std::wstring_view text, std::uint64_t max) {
  std::uint64_t base = 10;
  if (text.starts_with(L"0x") || text.starts_with(L"0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const wchar_t c : text) {
    const std::uint64_t digit = DigitValue(c, base);
    if (digit == base || digit > max || value > (max - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

bool ParseNumber(std::wstring_view text, std::int32_t& value) {
  const auto number = ParseNumber(text, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
  if (number) value = static_cast<std::int32_t>(*number);
  return number.has_value();
}

bool ParseNumber(std::wstring_view text, std::uint32_t& value) {
  const auto number = ParseNumber(text, std::numeric_limits<std::uint32_t>::max());
  if (number) value = static_cast<std::uint32_t>(*number);
  return number.has_value();
}

}  // namespace flox::service
