#pragma once
// The step the scan and the RAID search share once a route has read a drive's identify
// data: a copy of the data and a scan record with the drive's address, handed to the
// factory of the drive's bus.
#include <cstdint>
#include <memory>

#include "ata/CmdParam.h"
#include "discovery/DiskScanInfo.h"
#include "disk/Disk.h"

namespace flox {

// A new disk object for the drive whose 512 bytes of IDENTIFY DEVICE data the request holds. The
// record comes filled with what the caller knows (transport, bus type, volume text, and for
// a RAID member its SAS address and RAID type); drive number, SCSI port and SCSI bus are
// the request's. Null when the request holds no data or the copy cannot be allocated.
std::unique_ptr<CDisk> CreateIdentifiedSataDisk(const CCMD_Param& request, DiskScanInfo info);

// The same for an NVMe drive whose 4096 bytes of Identify controller data a route found
// (NvmeIdentifyRoutes.h). Null only when the copy of the data cannot be allocated.
std::unique_ptr<CDisk> CreateIdentifiedNvmeDisk(const std::uint8_t* identify, const CCMD_Param& request,
                                                DiskScanInfo info);

}  // namespace flox
