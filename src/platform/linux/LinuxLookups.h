#pragma once
// The discovery's lookups on Linux, from sysfs and the mount table instead of volume
// extents and WMI:
// - volume text: the mount points of the file systems on the drive's partitions or on the
//   whole disk, in the mount table's order, each once, joined with ","; "Unallocated"
//   when none is mounted or the drive is unknown. File systems on layers above the
//   partitions (device mapper, software RAID) are not followed.
// - capacity: the block device's size in decimal gigabytes.
// - SCSI address: host number as the port, channel as the bus; a disk that is not a SCSI
//   device (NVMe, virtio) has none.
#include "platform/DiskLookups.h"
#include "platform/linux/DriveMap.h"
#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

class LinuxLookups final : public IDiskLookups {
 public:
  // The map is the machine's and must outlive the lookups.
  LinuxLookups(ISystemCalls& calls, const DriveMap& drives);

  std::wstring GetVolumeText(int driveNumber) override;
  std::int32_t GetDiskCapacityGB(int driveNumber) override;
  bool QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) override;

 private:
  ISystemCalls& calls_;
  const DriveMap& drives_;
};

}  // namespace flox::platform::linux_
