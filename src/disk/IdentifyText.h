#pragma once
// Identity texts (model number, serial number, firmware revision) out of identify data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace flox {

enum class IdentifyTextLayout {
  AtaSwapped,  // ATA: two characters per 16-bit word, the first in the high byte
  Plain,       // NVMe: one byte per character in order
};

// The field's bytes (bytes swapped pairwise for ATA) up to the first zero byte, converted
// from the system code page and trimmed of white space at the end, then at the start.
// A field whose first character is zero gives an empty text.
std::wstring ExtractIdentifyText(std::span<const std::uint8_t> field, IdentifyTextLayout layout);

// The text without white space at its end and then at its start.
std::wstring TrimWhiteSpace(std::wstring_view text);

}  // namespace flox
