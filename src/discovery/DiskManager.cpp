#include "discovery/DiskManager.h"

#include <algorithm>
#include <cstddef>

#include "ata/CommandErrors.h"
#include "ata/DeviceControl.h"
#include "ata/DeviceOpen.h"
#include "ata/IoctlWin32.h"
#include "discovery/DriveCatalog.h"
#include "discovery/IdentifiedDisk.h"
#include "discovery/NvmeIdentifyRoutes.h"
#include "discovery/WindowsStyleLookups.h"
#include "disk/Disk.h"
#include "log/LogFile.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/StorageQuery.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::int32_t kDriveNumbers = 20;
constexpr const char* kScanDisks = "CDiskManager::ScanDisks";

std::unique_ptr<CDiskManager>& Instance() {
  static std::unique_ptr<CDiskManager> instance;
  return instance;
}

// The storage bus type the drive reports (STORAGE_DEVICE_DESCRIPTOR), or false when the
// drive cannot be opened again or does not answer the query.
bool QueryBusType(std::int32_t driveNumber, std::int32_t& busType) {
  DeviceHandle drive(OpenPhysicalDrive(driveNumber, 1));
  if (!drive.IsValid()) return false;
  wire::StoragePropertyQuery query {};  // StorageDeviceProperty, PropertyStandardQuery
  std::array<std::uint8_t, 256> descriptor {};
  const platform::IoResult io =
      SendDeviceControl(drive.Get(), platform::ioctl::kStorageQueryProperty, &query, sizeof(query), descriptor.data(),
                        static_cast<std::uint32_t>(descriptor.size()), nullptr);
  if (!io.ok) return false;
  busType =
      static_cast<std::int32_t>(wire::ReadLe32(descriptor.data() + offsetof(wire::StorageDeviceDescriptor, BusType)));
  return true;
}

}  // namespace

CDiskManager* CDiskManager::GetInstance() {
  std::unique_ptr<CDiskManager>& instance = Instance();
  if (!instance) instance.reset(new CDiskManager());
  return instance.get();
}

void CDiskManager::DestroyInstance() { Instance().reset(); }

CDiskManager::~CDiskManager() = default;

CDisk* CDiskManager::GetDisk(std::int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  return disks_[static_cast<std::size_t>(index)].get();
}

std::int32_t CDiskManager::ScanDisks() {
  count_ = 0;
  for (std::unique_ptr<CDisk>& slot : disks_) slot.reset();
  unlisted_.clear();

  CIOCTLWin32 io;
  for (std::int32_t drive = 0; drive < kDriveNumbers; ++drive) {
    {
      DeviceHandle probe(OpenPhysicalDrive(drive, 1));
      if (!probe.IsValid()) continue;  // an absent drive number does not end the walk
    }

    std::int32_t busType = 0;
    if (!QueryBusType(drive, busType)) {
      busType = 0;
      WriteLog(L"[ERROR][%S-%d] Getting Storage BusType return Failed!!!", kScanDisks, 96);
    }

    // A drive on no SCSI host (an NVMe namespace, a virtual disk) has no address: the lookup
    // answers with -1 and -1, and only a lookup that could not be made is a failure.
    std::int32_t scsiPort = -1;
    std::int32_t scsiBus = -1;
    if (!DriveLookups().QueryScsiAddress(drive, scsiPort, scsiBus)) {
      WriteLog(L"[ERROR][%S-%d] Getting SCSI Information failed!!!", kScanDisks, 105);
    }

    CCMD_Param request;
    request.physicalDriveNo = drive;
    request.scsiPort = scsiPort;
    request.scsiBus = scsiBus;

    if (busType == static_cast<std::int32_t>(wire::bus::kNvme)) {
      if (ScanNvmeDrive(io, request) == CMD_ERR_NOMEM) return CMD_ERR_NOMEM;
      continue;
    }
    ScanSataDrive(io, request, busType);
  }
  return 0;
}

void CDiskManager::ScanSataDrive(CIOCTLWin32& io, CCMD_Param& request, std::int32_t busType) {
  std::int32_t transport = TRANSPORT_ATA_PT;
  if (const std::int32_t ata = io.IdentifyByAta(request); ata != CMD_OK) {
    request.Release();
    transport = TRANSPORT_SCSI_SAT;
    if (const std::int32_t sat = io.IdentifyBySat(request); sat != CMD_OK) {
      if (busType == static_cast<std::int32_t>(wire::bus::kRaid)) {
        const std::int32_t search =
            SearchingCSMIConnectionDisks(request.physicalDriveNo, request.scsiPort, request.scsiBus);
        if (search != 0) {
          WriteLog(
              L"[WARNING][%S] drive %d is not listed: a RAID drive that answers no IDENTIFY DEVICE, and the "
              L"search of its adapter (SCSI port %d) found no drive (%S, error %d)",
              kScanDisks, request.physicalDriveNo, request.scsiPort,
              search == kNoRaidSet ? "no RAID set" : "the adapter's RAID sets could not be read", search);
        }
        return;
      }
      // Not an ATA drive, or one that does not answer: nothing is known to list it by.
      WriteLog(
          L"[INFO][%S] drive %d is not listed: it answers no IDENTIFY DEVICE (ATA pass-through error %d, SAT "
          L"error %d)",
          kScanDisks, request.physicalDriveNo, ata, sat);
      return;
    }
  }

  DiskScanInfo info;
  info.Transport = transport;
  info.BusType = busType;
  info.VolumeText = DriveLookups().GetVolumeText(request.physicalDriveNo);
  Retain(CreateIdentifiedSataDisk(request, info));
}

const std::uint8_t* CDiskManager::IdentifyNvmeByEitherRoute(CIOCTLWin32& io, CCMD_Param& request,
                                                            std::int32_t& transport) {
  transport = TRANSPORT_NVME_INBOX;
  const std::uint8_t* identify = IdentifyNvmeInBox(io, request);
  if (identify != nullptr) return identify;
  request.Release();
  transport = TRANSPORT_NVME_IRST;
  return IdentifyNvmeRst(io, request);
}

std::int32_t CDiskManager::ScanNvmeDrive(CIOCTLWin32& io, CCMD_Param& request) {
  std::int32_t transport = TRANSPORT_NVME_INBOX;
  const std::uint8_t* identify = IdentifyNvmeByEitherRoute(io, request, transport);
  if (identify == nullptr) {
    WriteLog(
        L"[WARNING][%S] drive %d is not listed: an NVMe drive that answers Identify neither through the "
        L"in-box driver nor through the RST driver",
        kScanDisks, request.physicalDriveNo);
    return CMD_OK;
  }
  DiskScanInfo info;
  info.Transport = transport;
  info.BusType = static_cast<std::int32_t>(wire::bus::kNvme);
  info.VolumeText = DriveLookups().GetVolumeText(request.physicalDriveNo);
  std::unique_ptr<CDisk> disk = CreateIdentifiedNvmeDisk(identify, request, info);
  if (!disk) return CMD_ERR_NOMEM;
  // Classified, never listed: the tool updates SATA drives only.
  SetAside(std::move(disk));
  return CMD_OK;
}

void CDiskManager::SetAside(std::unique_ptr<CDisk> disk) {
  if (!disk) return;
  const bool nvme = disk->IsNVMe();
  if (!(nvme ? keepNvmeDisks_ : keepSataDisks_)) return;
  const auto sameBus = [nvme](const std::unique_ptr<CDisk>& kept) { return kept->IsNVMe() == nvme; };
  if (std::count_if(unlisted_.begin(), unlisted_.end(), sameBus) < kMaxDisks) unlisted_.push_back(std::move(disk));
}

CDisk* CDiskManager::GetUnlistedDisk(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= unlisted_.size()) return nullptr;
  return unlisted_[static_cast<std::size_t>(index)].get();
}

std::int32_t CDiskManager::GetNvmeCount() const {
  return static_cast<std::int32_t>(std::count_if(unlisted_.begin(), unlisted_.end(),
                                                 [](const std::unique_ptr<CDisk>& disk) { return disk->IsNVMe(); }));
}

CDisk* CDiskManager::GetNvmeDisk(std::int32_t index) const {
  for (const std::unique_ptr<CDisk>& disk : unlisted_) {
    if (disk->IsNVMe() && index-- == 0) return disk.get();
  }
  return nullptr;
}

bool CDiskManager::Retain(std::unique_ptr<CDisk> disk) {
  if (!disk) return false;
  if (!FloxUpdates(disk->GetModelName())) {
    SetAside(std::move(disk));
    return false;
  }
  // More drives can qualify than there are slots (a RAID search may find several for one
  // drive number); those past the twentieth are not kept.
  if (count_ >= kMaxDisks) {
    WriteLog(L"[WARNING][%S] drive %d (%s, %s) is not listed: the list holds %d drives", kScanDisks,
             disk->PhysicalDriveNo, disk->GetModelName(), disk->GetSerialNumber(), kMaxDisks);
    return false;
  }
  disks_[static_cast<std::size_t>(count_)] = std::move(disk);
  ++count_;
  return true;
}

}  // namespace flox
