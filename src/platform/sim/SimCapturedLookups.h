#pragma once
// The drive lookups of a machine captured from Linux: they answer what the Linux lookups
// answered there, from the file. Volume text as recorded ("Unallocated" when none was),
// size in decimal gigabytes from the drive's sector count, SCSI host and channel as port
// and bus.
#include "platform/DiskLookups.h"
#include "platform/sim/SimMachine.h"

namespace flox::platform::sim {

class SimCapturedLookups final : public IDiskLookups {
 public:
  // The machine must outlive the lookups.
  explicit SimCapturedLookups(const SimMachine& machine) : machine_(machine) {}

  std::wstring GetVolumeText(int driveNumber) override;
  std::int32_t GetDiskCapacityGB(int driveNumber) override;
  bool QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) override;

 private:
  const SimMachine& machine_;
};

}  // namespace flox::platform::sim
