/*
 * Computes the largest firmware piece by taking the tightest of the drive's limits and rounding it
 * down.
 */
#include "platform/linux/NvmePieceLimit.h"

#include <algorithm>

namespace flox::platform::linux_ {

std::uint32_t NvmePieceLimit(const DriveEntry& drive, std::uint32_t pageSize, std::uint32_t granularityBytes) {
  std::uint64_t limit = drive.maxTransferBytes != 0 ? drive.maxTransferBytes : kDefaultMaxTransfer;
  if (drive.maxSegments != 0) {
    std::uint64_t segment = pageSize;
    if (drive.maxSegmentBytes != 0) segment = std::min<std::uint64_t>(segment, drive.maxSegmentBytes);
    // With 127 segments of 4096 bytes the limit is 520192.
    limit = std::min(limit, std::uint64_t {drive.maxSegments} * segment);
  }
  if (pageSize != 0 && limit >= pageSize) limit = limit / pageSize * pageSize;
  // At a granularity of 16384, 520192 becomes 507904. A limit smaller than the unit stays as it
  // is, since rounding would make it 0.
  if (granularityBytes != 0 && limit >= granularityBytes) limit = limit / granularityBytes * granularityBytes;
  return static_cast<std::uint32_t>(limit);
}

}  // namespace flox::platform::linux_
