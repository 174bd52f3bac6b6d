#include "disk/IdentifyFacts.h"

#include <array>
#include <cstdio>

#include "disk/IdentifyText.h"
#include "platform/wire/Identify.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::size_t kFeatureWordOffsets[] = {wire::kIdentifyCommandSetSupportExtensionOffset,
                                               wire::kIdentifyCommandSetDefaultOffset};

bool SaysItHasAWorldWideName(IdentifyPage identify) {
  for (const std::size_t offset : kFeatureWordOffsets) {
    const std::uint16_t word = wire::ReadLe16(identify.data() + offset);
    if ((word & wire::kIdentifyFeatureWordValidMask) == wire::kIdentifyFeatureWordValid &&
        (word & wire::kIdentifyWorldWideNameSupported) != 0)
      return true;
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
  for (std::size_t word = 0; word < wire::kIdentifyWorldWideNameWords; ++word) {
    name = (name << 16) | wire::ReadLe16(identify.data() + wire::kIdentifyWorldWideNameOffset + 2 * word);
  }
  if (name == 0) return std::nullopt;
  std::array<char, 17> text {};
  std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(name));
  return std::string(text.data());
}

}  // namespace flox
