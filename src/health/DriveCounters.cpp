/*
 * Extracts power cycles and power-on hours from a raw SMART page of either bus. SmartPageCounters
 * picks the decoder: the SATA path collects the raw values by attribute id and looks up two of
 * them, while the NVMe path reads fixed offsets in the log. A counter that cannot be read stays
 * empty rather than becoming 0, so a comparison can tell the two apart.
 */
#include "health/DriveCounters.h"

#include <cstddef>

#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// Assembles the little-endian raw bytes from the highest down: 2A 01 followed by zeros gives
// 0x012A = 298.
std::uint64_t RawValue(std::span<const std::uint8_t, kSmartPageSize> page, std::size_t position) {
  const std::size_t at = SmartAttributeOffset(position) + kSmartAttributeRawOffset;
  std::uint64_t value = 0;
  for (std::size_t i = kSmartAttributeRawBytes; i-- > 0;) value = (value << 8) | page[at + i];
  return value;
}

// A 128-bit little-endian counter, when its high half is zero.
std::optional<std::uint64_t> Counter128(std::span<const std::uint8_t> page, std::size_t offset) {
  // Covers both 8-byte reads below; each counter is checked by itself, so a page that ends between
  // the two can still give the earlier one.
  if (page.size() < offset + 16) return std::nullopt;
  if (wire::ReadLe64(page.data() + offset + 8) != 0) return std::nullopt;
  return wire::ReadLe64(page.data() + offset);
}

}  // namespace

std::map<int, std::uint64_t> SmartRawValues(std::span<const std::uint8_t, kSmartPageSize> smartData) {
  std::map<int, std::uint64_t> values;
  for (std::size_t position = 0; position < kSmartAttributeCount; ++position) {
    const int id = smartData[SmartAttributeOffset(position)];
    // emplace leaves an existing key alone, which is what makes the first position win for a
    // repeated id.
    if (id != 0) values.emplace(id, RawValue(smartData, position));
  }
  return values;
}

DriveCounters SataDriveCounters(std::span<const std::uint8_t, kSmartPageSize> smartData) {
  const std::map<int, std::uint64_t> values = SmartRawValues(smartData);
  DriveCounters counters;
  if (const auto it = values.find(kSmartPowerCycleCount); it != values.end()) counters.powerCycles = it->second;
  if (const auto it = values.find(kSmartPowerOnHours); it != values.end()) counters.powerOnHours = it->second;
  return counters;
}

DriveCounters NvmeDriveCounters(std::span<const std::uint8_t> healthLog) {
  using Log = wire::NvmeSmartHealthLog;
  // The values are matched by position to powerCycles and powerOnHours; swapping them would still
  // compile.
  return {Counter128(healthLog, offsetof(Log, PowerCycles)), Counter128(healthLog, offsetof(Log, PowerOnHours))};
}

DriveCounters SmartPageCounters(std::span<const std::uint8_t> page, bool nvme) {
  if (nvme) return NvmeDriveCounters(page);
  // first with a fixed size requires at least that many bytes, so a short page has to leave before
  // it.
  if (page.size() < kSmartPageSize) return {};
  return SataDriveCounters(page.first<kSmartPageSize>());
}

}  // namespace flox
