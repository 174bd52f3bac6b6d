#pragma once
// The in-box NVMe driver's requests on Linux: each becomes NVMe admin commands through
// NVME_IOCTL_ADMIN_CMD on the namespace's controller node ("/dev/nvme2"), opened for the
// request and closed again.
//
// - Storage property queries: the adapter descriptor (the largest transfer the kernel
//   takes for the disk, rounded down to the controller's firmware update granularity),
//   and the protocol-specific identify, log page and feature queries; a command that
//   completes with a failed NVMe status fails the query with that status
//   (win32::NvmeStatusError).
// - The storage protocol command: any admin command, its status half-word in ErrorCode.
// - The miniport firmware requests: Firmware Image Download (0x11) of the piece, and
//   Firmware Commit (0x10) with action 3 (replace the slot's image and activate it); the
//   status half-word goes into the header's ReturnCode.
//
// A command the kernel refuses before it reaches the controller fails the request with the
// errno's system error, and refusal receives which command it was, how much data it carried
// and the kernel's reason (IStorageStack::LastRefusal); nothing here writes a log.
#include <cstdint>
#include <string>

#include "platform/StorageStack.h"
#include "platform/linux/DriveMap.h"
#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

IoResult NvmeQueryProperty(ISystemCalls& calls, const DriveEntry& drive, std::uint32_t propertyId, const void* in,
                           std::uint32_t inSize, void* out, std::uint32_t outSize, std::string& refusal);
IoResult NvmeProtocolCommand(ISystemCalls& calls, const DriveEntry& drive, void* buffer, std::uint32_t inSize,
                             std::uint32_t outSize, std::string& refusal);
IoResult NvmeFirmwareRequest(ISystemCalls& calls, const DriveEntry& drive, void* buffer, std::uint32_t inSize,
                             std::uint32_t outSize, std::string& refusal);

}  // namespace flox::platform::linux_
