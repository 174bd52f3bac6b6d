#pragma once
// The drive lookups answered the way Windows answers them: volume text and size through
// the storage stack's volume extents and drive geometry, the SCSI address through the
// management instrumentation. The simulated machine is served by this implementation.
#include "platform/DiskLookups.h"

namespace flox {

class WindowsStyleLookups final : public platform::IDiskLookups {
 public:
  std::wstring GetVolumeText(int driveNumber) override;
  std::int32_t GetDiskCapacityGB(int driveNumber) override;
  bool QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) override;
};

// The lookups discovery asks: the installed ones, or the Windows-style ones when the
// machine installed none.
platform::IDiskLookups& DriveLookups();

}  // namespace flox
