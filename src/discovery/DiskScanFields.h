#pragma once
// The part of filling a new disk object that every disk factory shares: the address and
// scan fields copied from the scan's record, and the protocol family of the transport.
#include <cstdint>

#include "discovery/DiskScanInfo.h"
#include "disk/DiskModel.h"

namespace flox {

// 0 for the ATA transports (0, 1, 2), 1 for the NVMe ones (3, 4, 5), -1 for anything else.
std::int32_t ProtocolFamilyOf(std::int32_t transport);

// PhysicalDriveNo, ScsiPort, ScsiBus, Transport, BusType, SasAddress, VolumeText, RaidType
// and ProtocolFamily.
void CopyScanFields(const DiskScanInfo& info, CDiskModel& disk);
// The same fields of a disk object back into a scan record (without identify data).
DiskScanInfo ScanFieldsOf(const CDiskModel& disk);

}  // namespace flox
