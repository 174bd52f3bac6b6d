#include "disk/IdentifyFacts.h"

#include <array>
#include <cstdio>

#include "disk/IdentifyText.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// Words 84 and 87 (feature sets supported and the copy that says what is enabled): bits
// 15:14 read 01b when the word holds anything; bit 8 says there is a world wide name.
constexpr std::size_t kFeatureWordOffsets[] = {84 * 2, 87 * 2};
constexpr std::uint16_t kFeatureWordValidMask = 0xC000;
constexpr std::uint16_t kFeatureWordValid = 0x4000;
constexpr std::uint16_t kWorldWideNameSupported = 0x0100;
// Words 108-111, the most significant word first.
constexpr std::size_t kWorldWideNameOffset = 108 * 2;
constexpr std::size_t kWorldWideNameWords = 4;

bool SaysItHasAWorldWideName(IdentifyPage identify) {
  for (const std::size_t offset : kFeatureWordOffsets) {
    const std::uint16_t word = wire::ReadLe16(identify.data() + offset);
    if ((word & kFeatureWordValidMask) == kFeatureWordValid && (word & kWorldWideNameSupported) != 0) return true;
  }
  return false;
}

}  // namespace

std::wstring AtaFirmwareRevision(IdentifyPage identify) {
  return ExtractIdentifyText(identify.subspan(wire::kIdentifyFirmwareOffset, wire::kIdentifyFirmwareLength),
                             IdentifyTextLayout::AtaSwapped);
}

std::optional<std::string> AtaWorldWideName(IdentifyPage identify) {
  if (!SaysItHasAWorldWideName(identify)) return std::nullopt;
  std::uint64_t name = 0;
  for (std::size_t word = 0; word < kWorldWideNameWords; ++word) {
    name = (name << 16) | wire::ReadLe16(identify.data() + kWorldWideNameOffset + 2 * word);
  }
  if (name == 0) return std::nullopt;
  std::array<char, 17> text {};
  std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(name));
  return std::string(text.data());
}

}  // namespace flox
