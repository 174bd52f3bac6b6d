#pragma once
// The SMART READ DATA and SMART READ THRESHOLDS pages of a simulated drive, built from its
// attribute list: 30 positions of 12 bytes from byte 2, filled in list order, and the
// checksum byte 511.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/wire/SmartPage.h"

namespace flox::platform::sim {

inline constexpr std::size_t kSmartPositions = wire::kSmartAttributeCount;
inline constexpr std::uint64_t kMaxSmartRaw = 0xFFFFFFFFFFFFull;

struct SmartAttribute {
  std::uint8_t id = 0;  // 0 leaves the position empty
  std::uint16_t flags = 0;
  std::uint8_t current = 100;
  std::uint8_t worst = 100;
  std::uint64_t raw = 0;  // 48 bits
  std::uint8_t threshold = 0;

  bool operator==(const SmartAttribute&) const = default;
};

struct SmartSettings {
  std::uint16_t revision = 1;
  std::vector<SmartAttribute> attributes;  // at most kSmartPositions
  // Pages recorded from a real drive, sent exactly as given instead of the built ones.
  std::optional<SectorPage> dataPage;
  std::optional<SectorPage> thresholdsPage;
};

SectorPage BuildSmartDataPage(const SmartSettings& smart);
// Adds one to the raw value of attribute id (a counter such as 12, the power cycles),
// in the attribute list or in a recorded data page, whose checksum stays valid when it
// was (a page recorded with a broken one keeps it broken); the
// raw value wraps at 48 bits as the drive's six bytes do. False when the drive has no
// such attribute.
bool CountUp(SmartSettings& smart, std::uint8_t id);
// The raw value of attribute id, from the list or the recorded page; none without it.
std::optional<std::uint64_t> RawValue(const SmartSettings& smart, std::uint8_t id);
SectorPage BuildSmartThresholdsPage(const SmartSettings& smart);

}  // namespace flox::platform::sim
