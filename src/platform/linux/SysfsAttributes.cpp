/*
 * Reads small text files through ISystemCalls in layers: ReadNumberAttribute parses what
 * ReadAttribute has trimmed, and a failure in either comes back as nothing.
 */
#include "platform/linux/SysfsAttributes.h"

#include <charconv>

namespace flox::platform::linux_ {

std::string TrimAttribute(std::string_view text) {
  // The explicit length 5 keeps the zero byte in the set; without it the view would end before
  // that byte.
  constexpr std::string_view kBlank {" \t\r\n\0", 5};
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlank);
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> ReadAttribute(ISystemCalls& calls, const std::string& path) {
  const std::optional<std::string> content = calls.ReadFile(path);
  if (!content) return std::nullopt;
  // A blank file gives an empty string, not nothing.
  return TrimAttribute(*content);
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Parsing stops at the first character that is no digit, so "8:0" is refused, as is a number
  // beyond 64 bits.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ReadNumberAttribute(ISystemCalls& calls, const std::string& path) {
  const std::optional<std::string> text = ReadAttribute(calls, path);
  if (!text) return std::nullopt;
  return ParseDecimal(*text);
}

}  // namespace flox::platform::linux_
