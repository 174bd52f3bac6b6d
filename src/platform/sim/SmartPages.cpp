/*
 * Builds the two 512-byte SMART pages of a simulated drive and reads or steps the counters they
 * show. A recorded page takes precedence and is returned whole; otherwise a zeroed page gets the
 * revision, one entry per listed attribute and, last, the checksum. CountUp changes the settings
 * themselves, either the list or the recorded page, so the next build shows the new count.
 * RawValue reads from that same build.
 */
#include "platform/sim/SmartPages.h"

#include <algorithm>

#include "platform/wire/LittleEndian.h"
#include "platform/wire/SmartPage.h"

namespace flox::platform::sim {
namespace {

void PutRevision(SectorPage& page, std::uint16_t revision) { wire::WriteLe16(page.data(), revision); }

// Byte 511 makes the 512 bytes sum to zero.
void SealChecksum(SectorPage& page) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<std::uint8_t>(sum + page[i]);
  // The sum wraps at 256: if the first 511 bytes add up to 0x13, byte 511 becomes 0xED and the
  // whole page sums to zero.
  page[511] = static_cast<std::uint8_t>(-sum);
}

bool Sealed(const SectorPage& page) {
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : page) sum = static_cast<std::uint8_t>(sum + byte);
  return sum == 0;
}

// Attributes past the last position are left out of the pages, and CountUp does not find them in
// the list either.
std::size_t UsedPositions(const SmartSettings& smart) { return std::min(smart.attributes.size(), kSmartPositions); }

}  // namespace

SectorPage BuildSmartDataPage(const SmartSettings& smart) {
  if (smart.dataPage) return *smart.dataPage;
  SectorPage page {};
  PutRevision(page, smart.revision);
  for (std::size_t i = 0; i < UsedPositions(smart); ++i) {
    const SmartAttribute& attribute = smart.attributes[i];
    std::uint8_t* entry = page.data() + wire::SmartAttributeOffset(i);
    entry[wire::kSmartAttributeId] = attribute.id;
    wire::WriteLe16(entry + wire::kSmartAttributeFlags, attribute.flags);
    entry[wire::kSmartAttributeCurrent] = attribute.current;
    entry[wire::kSmartAttributeWorst] = attribute.worst;
    wire::WriteLe(entry + wire::kSmartAttributeRawOffset, wire::kSmartAttributeRawBytes, attribute.raw);
  }
  page[362] = 0x00;  // off-line data collection never started
  page[368] = 0x03;  // SMART capability: saves data on power-saving mode entry, autosave
  page[370] = 0x01;  // error logging supported
  SealChecksum(page);
  return page;
}

bool CountUp(SmartSettings& smart, std::uint8_t id) {
  // Id 0 marks an empty position, so searching for it would match an unused entry.
  if (id == 0) return false;
  if (smart.dataPage) {
    SectorPage& page = *smart.dataPage;
    for (std::size_t i = 0; i < kSmartPositions; ++i) {
      std::uint8_t* entry = page.data() + wire::SmartAttributeOffset(i);
      if (entry[wire::kSmartAttributeId] != id) continue;
      // Taken before the raw value changes, since the write itself upsets the sum.
      const bool sealed = Sealed(page);
      std::uint8_t* raw = entry + wire::kSmartAttributeRawOffset;
      const std::uint64_t value = wire::ReadLe(raw, wire::kSmartAttributeRawBytes);
      // From 0xFFFFFFFFFFFF the sum is 0x1000000000000, which the mask turns into 0.
      wire::WriteLe(raw, wire::kSmartAttributeRawBytes, (value + 1) & kMaxSmartRaw);
      if (sealed) SealChecksum(page);
      return true;
    }
    return false;
  }
  for (std::size_t i = 0; i < UsedPositions(smart); ++i) {
    SmartAttribute& attribute = smart.attributes[i];
    if (attribute.id != id) continue;
    attribute.raw = (attribute.raw + 1) & kMaxSmartRaw;
    return true;
  }
  return false;
}

std::optional<std::uint64_t> RawValue(const SmartSettings& smart, std::uint8_t id) {
  if (id == 0) return std::nullopt;
  // Searching the built page serves the list and the recorded page alike; with duplicate ids the
  // first position wins, as in CountUp.
  const SectorPage page = BuildSmartDataPage(smart);
  for (std::size_t i = 0; i < kSmartPositions; ++i) {
    const std::uint8_t* entry = page.data() + wire::SmartAttributeOffset(i);
    if (entry[wire::kSmartAttributeId] == id) {
      return wire::ReadLe(entry + wire::kSmartAttributeRawOffset, wire::kSmartAttributeRawBytes);
    }
  }
  return std::nullopt;
}

SectorPage BuildSmartThresholdsPage(const SmartSettings& smart) {
  if (smart.thresholdsPage) return *smart.thresholdsPage;
  SectorPage page {};
  PutRevision(page, smart.revision);
  for (std::size_t i = 0; i < UsedPositions(smart); ++i) {
    std::uint8_t* entry = page.data() + wire::SmartAttributeOffset(i);
    entry[wire::kSmartAttributeId] = smart.attributes[i].id;
    entry[wire::kSmartAttributeThreshold] = smart.attributes[i].threshold;
  }
  SealChecksum(page);
  return page;
}

}  // namespace flox::platform::sim
