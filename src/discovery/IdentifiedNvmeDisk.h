#pragma once
// The two NVMe identify routes of the scan and the RAID search, and the step they share
// once a route has read a drive's Identify controller data: a copy of the data and a scan
// record with the drive's address, handed to the NVMe factory.
#include <cstdint>
#include <memory>

#include "ata/CmdParam.h"
#include "ata/IoctlWin32.h"
#include "discovery/DiskScanInfo.h"
#include "disk/Disk.h"

namespace flox {

// Identify controller data through the in-box driver (a protocol-specific property query on
// the physical drive): the 4096 bytes inside the request's out-buffer, or null.
const std::uint8_t* IdentifyNvmeInBox(CIOCTLWin32& io, CCMD_Param& request);
// The same through the RST driver on the request's SCSI port, addressed with the low byte
// of its SCSI bus: the 4096 bytes inside the request's in-buffer, or null.
const std::uint8_t* IdentifyNvmeRst(CIOCTLWin32& io, CCMD_Param& request);

// A new NVMe disk object for the identify data (4096 bytes); drive number, SCSI port and
// SCSI bus are the request's, the rest of the record the caller's. Null only when the copy
// of the data cannot be allocated.
std::unique_ptr<CDisk> CreateIdentifiedNvmeDisk(const std::uint8_t* identify, const CCMD_Param& request,
                                                DiskScanInfo info);

}  // namespace flox
