#pragma once
// Which Linux disk stands behind "\\.\PhysicalDrive<N>".
//
// The whole disks are the entries of /sys/block of these families: SCSI disks ("sd...":
// SATA behind libata, SAS, USB, hardware RAID volumes), NVMe namespaces ("nvme<C>n<N>"),
// and virtual disks ("vd...", "xvd..."). Loop, RAM, zram, device-mapper and software RAID
// devices, optical and floppy drives are not disks of their own and are left out;
// partitions live below their disk and are never numbered.
//
// The order is: SCSI disks by their SCSI address host:channel:target:lun, compared as
// numbers; then NVMe namespaces by controller, then namespace number; then virtual disks
// by name (shorter names first, so vdz comes before vdaa). A SCSI disk whose address
// cannot be read follows the addressed ones, by name. The numbers are 0, 1, 2... in that
// order. Kernel names (sdX) change from boot to boot and do not follow the ports; the
// SCSI address does for the same controllers and cabling, but a disk added or removed
// renumbers the ones after it. The map is read once when the machine is set up (and
// again on request), never kept between runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

struct ScsiAddress {
  std::uint32_t host = 0;
  std::uint32_t channel = 0;
  std::uint32_t target = 0;
  std::uint32_t lun = 0;
};

struct DriveEntry {
  int number = -1;                         // N of "\\.\PhysicalDrive%d"
  std::string kernelName;                  // "sda"
  std::string deviceNode;                  // "/dev/sda"
  std::uint32_t busType = 0;               // wire::bus numbering
  std::optional<ScsiAddress> scsiAddress;  // SCSI disks only
  std::string model;                       // as sysfs shows it (SCSI disks: 16 characters)
  std::string serial;                      // empty when sysfs does not tell it to this user
  std::uint32_t maxTransferBytes = 0;      // largest SG_IO transfer; 0 when unknown
  std::uint32_t maxSegments = 0;           // data segments of one request; 0 when unknown
  std::uint32_t maxSegmentBytes = 0;       // bytes of one segment; 0 when unknown
  std::string controllerNode;              // NVMe namespaces: their controller, "/dev/nvme2"
};

class DriveMap {
 public:
  DriveMap() = default;
  explicit DriveMap(std::vector<DriveEntry> drives);

  // Reads the whole disks from /sys/block and numbers them.
  static DriveMap Read(ISystemCalls& calls);

  const std::vector<DriveEntry>& Drives() const { return drives_; }
  // The drive with this number; null when there is none.
  const DriveEntry* Find(int driveNumber) const;

 private:
  std::vector<DriveEntry> drives_;
};

}  // namespace flox::platform::linux_
