#include "discovery/DiskScanFields.h"

#include "ata/CommandErrors.h"

namespace flox {

std::int32_t ProtocolFamilyOf(std::int32_t transport) {
  switch (transport) {
    case TRANSPORT_ATA_PT:
    case TRANSPORT_SCSI_SAT:
    case TRANSPORT_CSMI: return 0;
    case TRANSPORT_NVME_INBOX:
    case TRANSPORT_NVME_IRST:
    case TRANSPORT_NVME_RAID: return 1;
    default: return -1;
  }
}

void CopyScanFields(const DiskScanInfo& info, CDiskModel& disk) {
  disk.PhysicalDriveNo = info.PhysicalDriveNo;
  disk.ScsiPort = info.ScsiPort;
  disk.ScsiBus = info.ScsiBus;
  disk.Transport = info.Transport;
  disk.BusType = info.BusType;
  disk.SasAddress = info.SasAddress;
  disk.SetVolumeText(info.VolumeText);
  disk.RaidType = info.RaidType;
  disk.ProtocolFamily = ProtocolFamilyOf(info.Transport);
}

DiskScanInfo ScanFieldsOf(const CDiskModel& disk) {
  DiskScanInfo info;
  info.PhysicalDriveNo = disk.PhysicalDriveNo;
  info.ScsiPort = disk.ScsiPort;
  info.ScsiBus = disk.ScsiBus;
  info.Transport = disk.Transport;
  info.BusType = disk.BusType;
  info.SasAddress = disk.SasAddress;
  info.VolumeText = disk.GetVolumeText();
  info.RaidType = disk.RaidType;
  return info;
}

}  // namespace flox
