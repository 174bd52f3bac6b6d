#include "app/VerifyScan.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "app/RunReport.h"
#include "discovery/DiskManager.h"
#include "disk/Disk.h"
#include "disk/IdentifyText.h"
#include "disk/SmartCounters.h"
#include "firmware/SupportModelInfo.h"
#include "nvme/DiskNVMeBase.h"
#include "platform/TextCodec.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

std::wstring NvmeField(const std::vector<std::uint8_t>& data, std::size_t offset, std::size_t length) {
  if (data.size() < offset + length) return {};
  return ExtractIdentifyText(std::span(data).subspan(offset, length), IdentifyTextLayout::Plain);
}

// The revision an NVMe controller runs: its identify data says it; the firmware slot log's
// running slot says the same and stands in when the identify data cannot be read.
std::wstring NvmeRevision(CDiskNVMeBase& disk) {
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  using Controller = wire::NvmeIdentifyController;
  if (disk.GetIdentify(data, length)) {
    const std::wstring revision =
        NvmeField(data, offsetof(Controller, FirmwareRevision), sizeof(Controller::FirmwareRevision));
    if (!revision.empty()) return revision;
  }
  using SlotLog = wire::NvmeFirmwareSlotLog;
  if (disk.GetFWSlotInfo(data, length) && !data.empty()) {
    const unsigned slot = data[offsetof(SlotLog, Afi)] & wire::kNvmeActiveSlotMask;
    if (slot >= 1 && slot <= 7) {
      const std::wstring revision = NvmeField(
          data, offsetof(SlotLog, Revision) + sizeof(SlotLog::Revision[0]) * (slot - 1), sizeof(SlotLog::Revision[0]));
      if (!revision.empty()) return revision;
    }
  }
  return disk.GetFirmwareRev();  // what the scan's identify data said
}

FoundDrive Read(CDisk& disk, bool updatable) {
  FoundDrive drive;
  drive.driveNumber = disk.PhysicalDriveNo;
  drive.model = Text(disk.GetModelName());
  drive.serial = Text(disk.GetSerialNumber());
  drive.busRoute = BusRouteName(disk.Transport);
  drive.updatable = updatable;
  auto* nvme = dynamic_cast<CDiskNVMeBase*>(&disk);
  std::wstring revision;
  if (nvme != nullptr) {
    revision = NvmeRevision(*nvme);
  } else if (!disk.ReadFirmwareRevision(revision)) {
    revision = disk.GetFirmwareRev();  // what the scan's IDENTIFY said a moment ago
  }
  drive.revision = Text(revision);
  const DriveCounters counters = ReadDriveCounters(disk);
  drive.powerCycles = counters.powerCycles;
  drive.powerOnHours = counters.powerOnHours;
  return drive;
}

}  // namespace

std::optional<std::vector<FoundDrive>> ScanDrivesNow(std::wstring& problem) {
  CDiskManager* manager = CDiskManager::GetInstance();
  manager->SetKeepNvmeDisks(true);
  manager->SetKeepUnlistedSataDisks(true);
  std::optional<std::vector<FoundDrive>> found;
  if (manager->ScanDisks() != 0) {
    problem = L"the drives of the machine could not be scanned (out of memory)";
  } else {
    found.emplace();
    const CVarnexSupportModelInfo* models = CVarnexSupportModelInfo::GetInstance();
    for (std::int32_t slot = 0; slot < manager->GetCount(); ++slot) {
      if (CDisk* disk = manager->GetDisk(slot)) found->push_back(Read(*disk, models->IsSupported(disk) != 0));
    }
    // The maker's NVMe drives are updated by flox-service; another SATA drive never is.
    for (std::int32_t index = 0; index < manager->GetUnlistedCount(); ++index) {
      if (CDisk* disk = manager->GetUnlistedDisk(index)) {
        found->push_back(Read(*disk, dynamic_cast<CDiskNVMeBase*>(disk) != nullptr));
      }
    }
    // In the order of the computer's drives, whichever way the scan met them.
    std::stable_sort(found->begin(), found->end(),
                     [](const FoundDrive& a, const FoundDrive& b) { return a.driveNumber < b.driveNumber; });
  }
  CVarnexSupportModelInfo::DestroyInstance();
  CDiskManager::DestroyInstance();
  return found;
}

}  // namespace flox
