#pragma once
// The two Windows drivers in front of a simulated NVMe controller, as far as the system
// uses them: the in-box driver (protocol-specific property queries, the storage protocol
// command, the miniport firmware requests on the physical drive) and the Intel RST driver
// (the "IntelNvm" pass-through and the "IntelFw " firmware requests on the SCSI port).
//
// A command that completes with a failed NVMe status fails a property query with that
// status (win32::NvmeStatusError; the Windows driver itself says only ERROR_IO_DEVICE); the pass-throughs hand the
// status back (the storage protocol command in its ErrorCode, the RST request in the completion entry: dword 0 at
// offset 100, the status half-word at 114); the firmware requests put the status half-word into the header's
// ReturnCode. Activation is Firmware Commit with action 3 into the named slot.
#include <cstdint>

#include "platform/StorageStack.h"
#include "platform/sim/SimNvmeController.h"

namespace flox::platform::sim {

// StorageAdapterProperty: the adapter descriptor with its largest transfer.
IoResult AdapterDescriptor(std::uint32_t maxTransfer, void* out, std::uint32_t outSize);
// StorageAdapterProtocolSpecificProperty (49) and StorageDeviceProtocolSpecificProperty (50).
IoResult InboxProtocolQuery(SimNvmeController& controller, const void* in, std::uint32_t inSize, void* out,
                            std::uint32_t outSize);
IoResult InboxProtocolCommand(SimNvmeController& controller, void* buffer, std::uint32_t inSize, std::uint32_t outSize);
// IOCTL_SCSI_MINIPORT with the "FIRMWARE" signature.
IoResult InboxFirmwareRequest(SimNvmeController& controller, void* buffer, std::uint32_t inSize, std::uint32_t outSize);
// IOCTL_SCSI_MINIPORT with "IntelNvm" or "IntelFw "; the caller found the controller by the
// request's path number (RstPathNumber).
IoResult RstRequest(SimNvmeController& controller, void* buffer, std::uint32_t inSize, std::uint32_t outSize);
// The path number of an RST request, or -1 when the buffer is no RST request.
int RstPathNumber(const void* buffer, std::uint32_t size);

}  // namespace flox::platform::sim
