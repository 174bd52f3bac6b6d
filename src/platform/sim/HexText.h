#pragma once
// Bytes written as hexadecimal text in machine files: two digits a byte, either case,
// blanks between digits allowed for readability.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flox::platform::sim {

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text);
std::string FormatHex(std::span<const std::uint8_t> bytes);  // lower case, no blanks

}  // namespace flox::platform::sim
