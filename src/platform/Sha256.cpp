/*
 * Writes a digest as hexadecimal text, two digits per byte.
 */
#include "platform/Sha256.h"

namespace flox::platform {

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  const std::optional<Sha256Digest> digest = Sha256(bytes);
  if (!digest) return {};
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest->size());
  for (const std::uint8_t byte : *digest) {
    // High half first: 0xA7 gives index 10, then 7, so "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace flox::platform
