#pragma once
// How large one Firmware Image Download piece may be so that the kernel takes it.
//
// The kernel maps the user buffer of an admin command page by page, and pages that are not
// physically next to each other become separate data segments; a request with more
// segments than the queue's max_segments is refused with EINVAL before anything reaches
// the controller. A page-aligned buffer of n pages needs at most n segments (more when a
// segment is shorter than a page), so a piece is held to the transfer limit
// (max_hw_sectors_kb) and to max_segments such segments together, then rounded down to
// whole pages and to the controller's firmware update granularity.
#include <cstdint>

#include "platform/linux/DriveMap.h"

namespace flox::platform::linux_ {

// What the kernel takes when sysfs does not say: 128 KiB.
inline constexpr std::uint32_t kDefaultMaxTransfer = 128 * 1024;

// granularityBytes: the controller's firmware update granularity in bytes, 0 when it names
// none.
std::uint32_t NvmePieceLimit(const DriveEntry& drive, std::uint32_t pageSize, std::uint32_t granularityBytes);

}  // namespace flox::platform::linux_
