#pragma once
// The two NVMe identify routes of the scan and the RAID search: how each reads a drive's
// Identify controller data (CreateIdentifiedNvmeDisk, IdentifiedDisk.h, takes it from there).
#include <cstdint>

#include "ata/CmdParam.h"
#include "ata/IoctlWin32.h"

namespace flox {

// Identify controller data through the in-box driver (a protocol-specific property query on
// the physical drive): the 4096 bytes inside the request's out-buffer, or null.
const std::uint8_t* IdentifyNvmeInBox(CIOCTLWin32& io, CCMD_Param& request);
// The same through the RST driver on the request's SCSI port, addressed with the low byte
// of its SCSI bus: the 4096 bytes inside the request's in-buffer, or null.
const std::uint8_t* IdentifyNvmeRst(CIOCTLWin32& io, CCMD_Param& request);

}  // namespace flox
