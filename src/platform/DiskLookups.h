#pragma once
// The small lookups discovery needs besides the device handles: the volume text of a
// physical drive, its size, and its SCSI port and bus. One replaceable interface: the
// Windows-style implementation (volume extents and WMI over the storage stack) lives in
// discovery/ and serves every machine that installs none; the Linux one (mount table and
// sysfs) lives in platform/linux.
#include <cstdint>
#include <string>

namespace flox::platform {

class IDiskLookups {
 public:
  virtual ~IDiskLookups() = default;
  // Drive letters (or mount points) of the drive's volumes joined with ",", or
  // "Unallocated" when there are none or the drive is absent.
  virtual std::wstring GetVolumeText(int driveNumber) = 0;
  // Size in decimal gigabytes, truncated; 0 when it cannot be read.
  virtual std::int32_t GetDiskCapacityGB(int driveNumber) = 0;
  // True when the lookup answered: port and bus of a drive on a SCSI host, or -1 and -1 for
  // a drive that sits on none (an NVMe namespace, a virtual disk), which is an answer and
  // not a failure. False, both untouched, when the lookup itself could not be made.
  virtual bool QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) = 0;
};

}  // namespace flox::platform
