#pragma once
// Reading the one-value text files of sysfs ("8:0\n", "  ATA     \n", "1000215216\n").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

// The text without surrounding spaces, line ends and zero bytes.
std::string TrimAttribute(std::string_view text);

// The file's trimmed text; nothing when it cannot be read.
std::optional<std::string> ReadAttribute(ISystemCalls& calls, const std::string& path);

// The file's text as a decimal number; nothing when it cannot be read or is not one.
std::optional<std::uint64_t> ReadNumberAttribute(ISystemCalls& calls, const std::string& path);

// A decimal number that is the whole text; nothing otherwise.
std::optional<std::uint64_t> ParseDecimal(std::string_view text);

}  // namespace flox::platform::linux_
