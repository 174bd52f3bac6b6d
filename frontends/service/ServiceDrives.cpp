#include "service/ServiceDrives.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

#include "discovery/DiskManager.h"
#include "discovery/DriveCatalog.h"
#include "log/Format.h"
#include "platform/TextCodec.h"

namespace flox::service {

std::vector<CDisk*> ScannedDrives() {
  std::vector<CDisk*> disks;
  CDiskManager* manager = CDiskManager::GetInstance();
  for (std::int32_t i = 0; i < manager->GetCount(); ++i) {
    if (CDisk* disk = manager->GetDisk(i)) disks.push_back(disk);
  }
  for (std::int32_t i = 0; i < manager->GetUnlistedCount(); ++i) {
    if (CDisk* disk = manager->GetUnlistedDisk(i)) disks.push_back(disk);
  }
  std::stable_sort(disks.begin(), disks.end(),
                   [](const CDisk* a, const CDisk* b) { return a->PhysicalDriveNo < b->PhysicalDriveNo; });
  return disks;
}

std::vector<CDisk*> SelectDrives(std::optional<std::int32_t> driveNumber, const std::optional<std::wstring>& serial) {
  std::vector<CDisk*> found;
  for (CDisk* disk : ScannedDrives()) {
    if (driveNumber && disk->PhysicalDriveNo != *driveNumber) continue;
    if (serial && disk->GetSerialNumber() != *serial) continue;
    found.push_back(disk);
  }
  return found;
}

void ListDrives(std::ostream& out, const DeviceNodeLookup& deviceNode) {
  const std::vector<CDisk*> disks = ScannedDrives();
  if (disks.empty()) {
    out << "No drive was found.\n";
    return;
  }
  out << std::left << std::setw(4) << "No" << std::setw(6) << "Bus" << std::setw(28) << "Model" << std::setw(22)
      << "Serial" << std::setw(10) << "FW" << std::setw(10) << "Cap" << std::setw(12) << "Kind"
      << "Node\n";
  for (const CDisk* disk : disks) {
    out << std::left << std::setw(4) << disk->PhysicalDriveNo << std::setw(6) << (disk->IsNVMe() ? "NVMe" : "SATA")
        << std::setw(28) << platform::WideToUtf8(disk->GetModelName()) << std::setw(22)
        << platform::WideToUtf8(disk->GetSerialNumber()) << std::setw(10)
        << platform::WideToUtf8(disk->GetFirmwareRev()) << std::setw(10)
        << platform::WideToUtf8(disk->GetCapacityText()) << std::setw(12)
        << platform::WideToUtf8(std::wstring(KindOfDisk(*disk).name))
        << platform::WideToUtf8(deviceNode ? deviceNode(disk->PhysicalDriveNo) : std::wstring()) << '\n';
  }
}

std::wstring DescribeDrive(const CDisk& disk) {
  return FormatText(L"drive %d (%s, %s)", disk.PhysicalDriveNo, disk.GetModelName(), disk.GetSerialNumber());
}

}  // namespace flox::service
