// The search for drives hidden inside RAID sets. Behind a RAID adapter the system shows a
// RAID volume as one physical drive and hides its members; when neither direct route can
// read the volume's drive, the adapter's CSMI miniport is asked for its RAID sets, and each
// member is read with IDENTIFY DEVICE through an STP pass-through addressed by its SAS
// address. A member kept this way is reached through that pass-through from then on.
#include <array>
#include <memory>
#include <new>
#include <string>

#include "ata/CommandErrors.h"
#include "ata/DeviceOpen.h"
#include "ata/IoctlWin32.h"
#include "discovery/DiskManager.h"
#include "discovery/DriveCatalog.h"
#include "discovery/IdentifiedDisk.h"
#include "discovery/NvmeIdentifyRoutes.h"
#include "discovery/RaidCsmiRequests.h"
#include "discovery/WindowsStyleLookups.h"
#include "disk/Disk.h"
#include "log/LogFile.h"
#include "platform/Platform.h"
#include "platform/wire/StorageQuery.h"

namespace flox {
namespace {

constexpr const char* kSearch = "CDiskManager::SearchingCSMIConnectionDisks";
constexpr std::int32_t kRaidBusType = static_cast<std::int32_t>(platform::wire::bus::kRaid);
constexpr std::size_t kMemberPathByte = 2;

// What a RAID member reached by transport carries: its SAS address, its set's RAID type and
// the volume of the RAID volume's drive.
DiskScanInfo RaidMemberInfo(std::int32_t transport, const CCMD_Param& request, const RaidConfigAnswer& answer,
                            const std::wstring& volumeText) {
  DiskScanInfo info;
  info.Transport = transport;
  info.BusType = kRaidBusType;
  info.SasAddress = request.sasAddress;
  info.RaidType = answer.RaidType();
  info.VolumeText = volumeText;
  return info;
}

// The search of a RAID set ends at its first member that flox does not update, so the
// members after it are never read.
void LogSearchEnds(const CDisk& member) {
  WriteLog(L"[INFO][%S] the RAID search of drive %d ends at its member %s (%s): the members after it are not read",
           kSearch, member.PhysicalDriveNo, member.GetModelName(), member.GetSerialNumber());
}

// A SAS address as it is written on the adapter's label: 16 hexadecimal digits, most
// significant byte first.
std::string SasAddressText(const std::array<std::uint8_t, 8>& address) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : address) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace

std::int32_t CDiskManager::SearchingCSMIConnectionDisks(std::int32_t driveNumber, std::int32_t scsiPort,
                                                        std::int32_t scsiBus) {
  CIOCTLWin32 io;
  CCMD_Param request;
  request.physicalDriveNo = driveNumber;
  request.scsiPort = scsiPort;
  request.scsiBus = scsiBus;

  // An NVMe drive behind the volume answers the in-box driver or the RST driver; a failed
  // NVMe route writes no log line.
  std::int32_t nvmeTransport = TRANSPORT_NVME_INBOX;
  const std::uint8_t* nvmeIdentify = IdentifyNvmeByEitherRoute(io, request, nvmeTransport);
  if (nvmeIdentify != nullptr) {
    DiskScanInfo info;
    info.Transport = nvmeTransport;
    info.BusType = kRaidBusType;
    info.VolumeText = DriveLookups().GetVolumeText(driveNumber);
    std::unique_ptr<CDisk> disk = CreateIdentifiedNvmeDisk(nvmeIdentify, request, info);
    if (!disk) return CMD_ERR_NOMEM;
    Retain(std::move(disk));
    return 0;
  }
  request.Release();

  std::int32_t transport = TRANSPORT_ATA_PT;
  std::int32_t code = io.IdentifyByAta(request);
  if (code != CMD_OK) {
    WriteLog(L"[INFO][%S-%d] RAID ATAPassthrough error(%d) - Scsiport(%d), ScsiBus(%d)", kSearch, 336, code, scsiPort,
             scsiBus);
    request.Release();
    transport = TRANSPORT_SCSI_SAT;
    code = io.IdentifyBySat(request);
    if (code != CMD_OK) {
      WriteLog(L"[INFO][%S-%d] RAID ScsiPassthrough error(%d) - Scsiport(%d), ScsiBus(%d)", kSearch, 345, code,
               scsiPort, scsiBus);
      WriteLog(L"[INFO][%S-%d] Try to search disk by CSMI - Scsiport(%d), ScsiBus(%d)", kSearch, 423, scsiPort,
               scsiBus);
      return SearchRaidSets(io, driveNumber, scsiPort, scsiBus);
    }
  }

  DiskScanInfo info;
  info.Transport = transport;
  info.BusType = kRaidBusType;
  info.VolumeText = DriveLookups().GetVolumeText(driveNumber);
  std::unique_ptr<CDisk> disk = CreateIdentifiedSataDisk(request, info);
  if (!disk) return CMD_ERR_NOMEM;
  Retain(std::move(disk));
  return 0;
}

std::int32_t CDiskManager::SearchNvmeMember(CIOCTLWin32& io, CCMD_Param& request, const RaidConfigAnswer& answer,
                                            const std::wstring& volumeText) {
  // The RST driver addresses a member by its path number; the member's SAS address carries
  // it in byte 2. The disk keeps it as its SCSI bus, from which every later RST request
  // takes its path number.
  request.scsiBus = request.sasAddress[kMemberPathByte];
  const std::uint8_t* identify = IdentifyNvmeRst(io, request);
  if (identify == nullptr) return kNvmeMemberAbsent;
  std::unique_ptr<CDisk> disk =
      CreateIdentifiedNvmeDisk(identify, request, RaidMemberInfo(TRANSPORT_NVME_RAID, request, answer, volumeText));
  if (!disk) return CMD_ERR_NOMEM;
  if (!FloxUpdates(disk->GetModelName())) {
    // The first member of another model ends the whole search.
    LogSearchEnds(*disk);
    SetAside(std::move(disk));
    return kNvmeMemberEndsSearch;
  }
  Retain(std::move(disk));
  return kNvmeMemberRetained;
}

std::int32_t CDiskManager::SearchRaidSets(CIOCTLWin32& io, std::int32_t driveNumber, std::int32_t scsiPort,
                                          std::int32_t scsiBus) {
  // A port of -1 (the SCSI address lookup failed) opens nothing.
  if (scsiPort < 0) return CMD_ERR_OPEN;
  DeviceHandle port(OpenScsiPort(scsiPort));
  if (!port.IsValid()) return CMD_ERR_OPEN;

  RaidInfo raid;
  std::int32_t result = Raid_GetRaidInfo(port.Get(), raid);
  if (result != 0) return result;
  if (raid.raidSetCount == 0) return kNoRaidSet;
  const std::optional<std::uint32_t> size = RaidConfigBufferSize(raid);
  if (!size) return CMD_ERR_NOMEM;

  // Every member shows the volume of the RAID volume's own drive.
  const std::wstring volumeText = DriveLookups().GetVolumeText(driveNumber);
  for (std::uint32_t set = 0; set < raid.raidSetCount; ++set) {
    std::unique_ptr<std::uint8_t[]> config(new (std::nothrow) std::uint8_t[*size]());
    if (!config) return CMD_ERR_NOMEM;
    // A set whose configuration cannot be read is skipped; its result stays the search's
    // result only when it was the last set.
    result = Raid_GetRaidConfig(port.Get(), set, config.get(), *size);
    if (result != 0) continue;

    const RaidConfigAnswer answer(config.get(), *size);
    for (std::uint32_t member = 0; member < answer.MemberCount(); ++member) {
      // All twenty slots taken: nothing more can be kept, so no more members are read.
      if (count_ >= kMaxDisks) return 0;

      CCMD_Param request;
      request.physicalDriveNo = driveNumber;
      request.scsiPort = scsiPort;
      request.scsiBus = scsiBus;
      request.sasAddress = answer.MemberSasAddress(member);
      // An NVMe member answers the RST route through the port; a SATA member does not and
      // goes on to the STP pass-through.
      const std::int32_t nvmeResult = SearchNvmeMember(io, request, answer, volumeText);
      if (nvmeResult == kNvmeMemberEndsSearch) return 0;
      if (nvmeResult != kNvmeMemberAbsent) return nvmeResult;
      request.Release();
      request.scsiBus = scsiBus;
      request.transport = TRANSPORT_CSMI;
      if (const std::int32_t code = io.IdentifyByCsmi(request); code != CMD_OK) {
        WriteLog(
            L"[WARNING][%S] RAID member %S of SCSI port %d is not listed: it answers no IDENTIFY DEVICE "
            L"(error %d)",
            kSearch, SasAddressText(request.sasAddress), scsiPort, code);
        continue;
      }

      std::unique_ptr<CDisk> disk =
          CreateIdentifiedSataDisk(request, RaidMemberInfo(TRANSPORT_CSMI, request, answer, volumeText));
      if (!disk) return CMD_ERR_NOMEM;
      // The first member of another model ends the whole search.
      if (!FloxUpdates(disk->GetModelName())) {
        LogSearchEnds(*disk);
        SetAside(std::move(disk));
        return 0;
      }
      Retain(std::move(disk));
    }
  }
  return result;
}

}  // namespace flox
