#include "disk/SmartCounters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace flox {

DriveCounters ReadDriveCounters(CDisk& disk) {
  std::vector<std::uint8_t> smart;
  std::vector<std::uint8_t> thresholds;
  std::int32_t smartLength = 0;
  std::int32_t thresholdsLength = 0;
  if (!disk.GetSMARTData(smart, smartLength, thresholds, thresholdsLength)) return {};
  const std::size_t length = std::min(smart.size(), static_cast<std::size_t>(std::max(smartLength, 0)));
  return SmartPageCounters(std::span<const std::uint8_t>(smart.data(), length), disk.IsNVMe());
}

}  // namespace flox
