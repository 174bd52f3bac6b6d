/*
 * Answers drive lookups from the records of a simulated machine. Each lookup finds the drive by
 * number and treats one that is not present like an unknown number, answering "Unallocated", 0 or
 * false.
 */
#include "platform/sim/SimCapturedLookups.h"

#include <algorithm>
#include <limits>

#include "platform/TextCodec.h"
#include "platform/sim/SimSataDrive.h"

namespace flox::platform::sim {

std::wstring SimCapturedLookups::GetVolumeText(int driveNumber) {
  const SimPhysicalDrive* drive = machine_.FindDrive(driveNumber);
  if (drive == nullptr || !drive->present || !drive->volumeText || drive->volumeText->empty()) return L"Unallocated";
  return Utf8ToWide(*drive->volumeText);
}

std::int32_t SimCapturedLookups::GetDiskCapacityGB(int driveNumber) {
  const SimPhysicalDrive* drive = machine_.FindDrive(driveNumber);
  // A record without a SATA device, such as an NVMe drive, also gives 0.
  if (drive == nullptr || !drive->present || drive->drive == nullptr) return 0;
  const std::uint64_t bytes = drive->drive->sectors() * 512;  // at most 2^57
  // Rounds down: 1,953,525,168 sectors are 1,000,204,886,016 bytes, which gives 1000.
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(bytes / 1'000'000'000, std::numeric_limits<std::int32_t>::max()));
}

// False leaves port and bus untouched; true with -1 in both means a drive that is present but has
// no SCSI address.
bool SimCapturedLookups::QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) {
  const SimPhysicalDrive* drive = machine_.FindDrive(driveNumber);
  if (drive == nullptr || !drive->present) return false;
  // As the Linux lookups answered: a drive without a SCSI host has no address.
  port = drive->scsi ? drive->scsi->port : -1;
  bus = drive->scsi ? drive->scsi->bus : -1;
  return true;
}

}  // namespace flox::platform::sim
