#include "platform/sim/SmartPages.h"

#include <algorithm>

namespace flox::platform::sim {
namespace {

constexpr std::size_t kFirstPosition = 2;
constexpr std::size_t kPositionSize = 12;

void PutRevision(SectorPage& page, std::uint16_t revision) {
  page[0] = static_cast<std::uint8_t>(revision);
  page[1] = static_cast<std::uint8_t>(revision >> 8);
}

// Byte 511 makes the 512 bytes sum to zero.
void SealChecksum(SectorPage& page) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<std::uint8_t>(sum + page[i]);
  page[511] = static_cast<std::uint8_t>(-sum);
}

std::size_t UsedPositions(const SmartSettings& smart) {
  return std::min(smart.attributes.size(), kSmartPositions);
}

}  // namespace

SectorPage BuildSmartDataPage(const SmartSettings& smart) {
  SectorPage page{};
  PutRevision(page, smart.revision);
  for (std::size_t i = 0; i < UsedPositions(smart); ++i) {
    const SmartAttribute& attribute = smart.attributes[i];
    std::uint8_t* entry = page.data() + kFirstPosition + kPositionSize * i;
    entry[0] = attribute.id;
    entry[1] = static_cast<std::uint8_t>(attribute.flags);
    entry[2] = static_cast<std::uint8_t>(attribute.flags >> 8);
    entry[3] = attribute.current;
    entry[4] = attribute.worst;
    for (std::size_t b = 0; b < 6; ++b) entry[5 + b] = static_cast<std::uint8_t>(attribute.raw >> (8 * b));
  }
  page[362] = 0x00;  // off-line data collection never started
  page[368] = 0x03;  // SMART capability: saves data on power-saving mode entry, autosave
  page[370] = 0x01;  // error logging supported
  SealChecksum(page);
  return page;
}

SectorPage BuildSmartThresholdsPage(const SmartSettings& smart) {
  SectorPage page{};
  PutRevision(page, smart.revision);
  for (std::size_t i = 0; i < UsedPositions(smart); ++i) {
    std::uint8_t* entry = page.data() + kFirstPosition + kPositionSize * i;
    entry[0] = smart.attributes[i].id;
    entry[1] = smart.attributes[i].threshold;
  }
  SealChecksum(page);
  return page;
}

}  // namespace flox::platform::sim
