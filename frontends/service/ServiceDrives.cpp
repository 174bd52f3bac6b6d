#include "service/ServiceDrives.h"

#include <iomanip>
#include <ostream>

#include "discovery/DiskManager.h"
#include "log/Format.h"
#include "platform/TextCodec.h"

namespace flox::service {

// The disks the scan kept, then the NVMe drives it classified and kept aside.
std::vector<CDisk*> ScannedDrives() {
  std::vector<CDisk*> disks;
  CDiskManager* manager = CDiskManager::GetInstance();
  for (std::int32_t i = 0; i < manager->GetCount(); ++i) {
    if (CDisk* disk = manager->GetDisk(i)) disks.push_back(disk);
  }
  for (std::int32_t i = 0; i < manager->GetNvmeCount(); ++i) {
    if (CDisk* disk = manager->GetNvmeDisk(i)) disks.push_back(disk);
  }
  return disks;
}

std::vector<CDisk*> DrivesNumbered(std::int32_t driveNumber) {
  std::vector<CDisk*> found;
  for (CDisk* disk : ScannedDrives()) {
    if (disk->PhysicalDriveNo == driveNumber) found.push_back(disk);
  }
  return found;
}

void ListDrives(std::ostream& out, const DeviceNodeLookup& deviceNode) {
  const std::vector<CDisk*> disks = ScannedDrives();
  if (disks.empty()) {
    out << "No drive of the maker was found.\n";
    return;
  }
  out << std::left << std::setw(4) << "No" << std::setw(6) << "Bus" << std::setw(28) << "Model"
      << std::setw(22) << "Serial" << std::setw(10) << "FW" << std::setw(10) << "Cap" << "Node\n";
  for (const CDisk* disk : disks) {
    out << std::left << std::setw(4) << disk->PhysicalDriveNo << std::setw(6)
        << (disk->IsNVMe() ? "NVMe" : "SATA") << std::setw(28)
        << platform::WideToUtf8(disk->GetModelName()) << std::setw(22)
        << platform::WideToUtf8(disk->GetSerialNumber()) << std::setw(10)
        << platform::WideToUtf8(disk->GetFirmwareRev()) << std::setw(10)
        << platform::WideToUtf8(disk->GetCapacityText())
        << platform::WideToUtf8(deviceNode ? deviceNode(disk->PhysicalDriveNo) : std::wstring()) << '\n';
  }
}

std::wstring DescribeDrive(const CDisk& disk) {
  return FormatText(L"drive %d (%s, %s)", disk.PhysicalDriveNo, disk.GetModelName(), disk.GetSerialNumber());
}

}  // namespace flox::service
