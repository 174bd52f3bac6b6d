// The Intel RST driver: every command as the "IntelNvm" miniport pass-through, the
// firmware operations as "IntelFw " miniport requests, on the adapter's SCSI port.
#include <cstring>
#include <vector>

#include "ata/DeviceControl.h"
#include "nvme/FirmwareTransfer.h"
#include "nvme/HostDiskInterface.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// Shared by the command pass-through and the firmware requests, so changing it moves the time
// limit of both.
constexpr std::uint32_t kRstTimeoutSeconds = 10;

// The request has one byte for the path, so the low eight bits of the port are kept: 2 stays 2,
// 0x102 also becomes 2, and -1 becomes 255.
std::uint8_t PathNumber(std::int32_t port) { return static_cast<std::uint8_t>(port & 0xFF); }

// A fresh zeroed firmware request whose data (dataLength bytes from the data offset) ends
// the request, with its head filled; false when the buffer cannot be had.
bool FirmwareRequest(std::vector<std::uint8_t>& buffer, std::int32_t port, std::uint32_t function,
                     std::uint32_t dataLength) {
  if (!AllocateRequest(std::uint64_t {dataLength} + wire::kRstFirmwareDataOffset, buffer)) return false;
  wire::RstFirmwareRequest head {};
  // The length again excludes the miniport header. It is taken from the real buffer size, so it
  // follows dataLength without a second calculation.
  head.Header = MiniportHeader(wire::kRstFirmwareSignature, kRstTimeoutSeconds, wire::kRstFirmwareControlCode,
                               static_cast<std::uint32_t>(buffer.size() - sizeof(wire::CsmiIoctlHeader)));
  head.Version = wire::kRstRequestVersion;
  head.PathId = PathNumber(port);
  // dataLength counts from the data offset and so includes the descriptor at its start, not just
  // the image bytes behind it.
  head.Request = ControllerFirmwareRequest(function, wire::kRstFirmwareDataOffset, dataLength);
  std::memcpy(buffer.data(), &head, sizeof(head));
  return true;
}

}  // namespace

// Turns the direction into two copy flags for Exchange. For None both are false and the length is
// 0, so data is not touched and may be null. As in Exchange, a return of 0 does not say that the
// controller accepted the command; that is in status.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_PassThrough(platform::Handle handle, std::int32_t port,
                                                              NvmeDirection direction, const NvmeCommandDwords& command,
                                                              std::uint8_t* data, std::uint32_t length,
                                                              NVMeStatusWord* status, std::uint32_t* dword0) {
  if (direction == NvmeDirection::None) length = 0;
  return Exchange(handle, port, command, data, length, direction == NvmeDirection::ToDevice,
                  direction == NvmeDirection::FromDevice, status, dword0);
}

// Sends the contents of data and then overwrites the same bytes with the answer, so a caller that
// still needs what it sent must keep a copy. The completion dword is not offered here.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::PassThroughBothWays(platform::Handle handle, std::int32_t port,
                                                                 const NvmeCommandDwords& command, std::uint8_t* data,
                                                                 std::uint32_t length, NVMeStatusWord* status) {
  return Exchange(handle, port, command, data, length, true, true, status, nullptr);
}

// The common path of both pass-through forms. It lays out header, command and data in one buffer,
// sends it, and picks the data and the completion out of the same buffer. The return value is 0 or
// the Win32 error of the control request; on such an error data, status and dword0 stay as they
// were.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::Exchange(platform::Handle handle, std::int32_t port,
                                                      const NvmeCommandDwords& command, std::uint8_t* data,
                                                      std::uint32_t length, bool copyIn, bool copyOut,
                                                      NVMeStatusWord* status, std::uint32_t* dword0) {
  std::vector<std::uint8_t> buffer;
  if (!AllocateRequest(std::uint64_t {length} + wire::kRstNvmeHeaderSize, buffer)) {
    return platform::win32::kNotEnoughMemory;
  }
  const wire::CsmiIoctlHeader header =
      MiniportHeader(wire::kRstNvmeSignature, kRstTimeoutSeconds, wire::kRstNvmePassThroughControlCode,
                     static_cast<std::uint32_t>(buffer.size() - sizeof(wire::CsmiIoctlHeader)));
  std::memcpy(buffer.data(), &header, sizeof(header));
  // The fields are written one by one at their offsets. Those not named here keep the zeros of the
  // fresh buffer.
  buffer[offsetof(wire::RstNvmePassThrough, Version)] = wire::kRstRequestVersion;
  buffer[offsetof(wire::RstNvmePassThrough, PathId)] = PathNumber(port);
  std::memcpy(buffer.data() + offsetof(wire::RstNvmePassThrough, Command), command.data(), sizeof(command));
  // The data starts right behind the fixed part, at the offset that both copies below use. If this
  // value and the copies differed, the driver and this code would look for the data in different
  // places.
  wire::WriteLe32(buffer.data() + offsetof(wire::RstNvmePassThrough, DataOffset),
                  static_cast<std::uint32_t>(wire::kRstNvmeHeaderSize));
  wire::WriteLe32(buffer.data() + offsetof(wire::RstNvmePassThrough, DataLength), length);
  // The copy flags are not part of the request; they rule what is copied on this side. The driver
  // gets the data length either way, and without copyIn the data area goes out as zeros.
  if (copyIn && length != 0) std::memcpy(buffer.data() + wire::kRstNvmeHeaderSize, data, length);
  const auto size = static_cast<std::uint32_t>(buffer.size());
  const platform::IoResult io =
      SendDeviceControl(handle, platform::ioctl::kScsiMiniport, buffer.data(), size, buffer.data(), size, nullptr);
  if (!io.ok) return io.lastError;
  // The copy depends on the control request and not on the NVMe status, so the caller's buffer is
  // overwritten even if the controller refused the command.
  if (copyOut && length != 0) std::memcpy(data, buffer.data() + wire::kRstNvmeHeaderSize, length);
  if (status != nullptr) *status = wire::ReadLe16(buffer.data() + wire::kRstCompletionStatusOffset);
  if (dword0 != nullptr) *dword0 = wire::ReadLe32(buffer.data() + wire::kRstCompletionDword0Offset);
  return 0;
}

// Adds the check that the pass-through leaves to its caller and folds both kinds of failure into
// one return value, which the identify, log page and feature reads hand on. On an NVMe failure the
// buffer may already have been overwritten, so its contents count only when the result is 0.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::ReadCommand(platform::Handle handle, std::int32_t port,
                                                         const NvmeCommandDwords& command, std::uint8_t* buffer,
                                                         std::uint32_t length, std::uint32_t* dword0) {
  NVMeStatusWord status = 0;
  std::uint32_t completion = 0;
  const std::uint32_t error =
      NVMe_PassThrough(handle, port, NvmeDirection::FromDevice, command, buffer, length, &status, &completion);
  // This test has to come first: when the request itself fails, status still holds its initial 0
  // and would pass for a successful command.
  if (error != 0) return error;
  // The driver passes a failed command through as a completed request.
  if (NvmeStatusFailed(status)) return platform::win32::NvmeStatusError(status);
  // Held in a local until both checks have passed, so the caller's value survives a failure.
  if (dword0 != nullptr) *dword0 = completion;
  return 0;
}

// The namespace id is 0 because the controller's data does not belong to a single namespace.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_IdentifyController(platform::Handle handle, std::uint8_t* buffer,
                                                                     std::int32_t port) {
  return ReadCommand(handle, port, IdentifyCommand(0, wire::kNvmeIdentifyControllerData), buffer, kNvmeDataBytes,
                     nullptr);
}

// The namespace id goes into the command itself, so one handle and port can be asked about
// different namespaces.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_IdentifyNamespace(platform::Handle handle, std::uint32_t namespaceId,
                                                                    std::uint8_t* buffer, std::int32_t port) {
  return ReadCommand(handle, port, IdentifyCommand(namespaceId, wire::kNvmeIdentifyNamespaceData), buffer,
                     kNvmeDataBytes, nullptr);
}

// The command states the length to the controller and the transfer states it to the driver. Both
// get the same argument, and the buffer must hold that many bytes.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_GetLogPage(platform::Handle handle, std::uint8_t logId,
                                                             std::uint8_t* buffer, std::uint32_t length,
                                                             std::int32_t port) {
  return ReadCommand(handle, port, GetLogPageCommand(logId, length), buffer, length, nullptr);
}

// A full kNvmeDataBytes are copied to the buffer even when the caller is after the value in
// dword0, so the buffer cannot be null.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_GetFeature(platform::Handle handle, std::uint8_t featureId,
                                                             std::uint8_t select, std::uint32_t* dword0,
                                                             std::uint8_t* buffer, std::int32_t port) {
  return ReadCommand(handle, port, GetFeatureCommand(featureId, select), buffer, kNvmeDataBytes, dword0);
}

std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_DownloadFWFile(platform::Handle handle, const std::wstring& filePath,
                                                                 std::uint32_t* returnCode, std::wstring& message,
                                                                 std::int32_t port, DownloadProgress progress) {
  return DownloadFirmwareFile(*this, handle, filePath, returnCode, message, port, progress);
}

std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_DownloadFW(platform::Handle handle, const std::uint8_t* image,
                                                             std::uint32_t length, std::uint32_t* returnCode,
                                                             std::wstring& message, std::int32_t port,
                                                             DownloadProgress progress) {
  // Each request is as long as its piece needs.
  const auto build = [image, port](std::uint32_t offset, std::uint32_t piece, std::uint32_t,
                                   std::vector<std::uint8_t>& buffer) {
    // The descriptor carries the offset and size of this piece, and the last initializer leaves
    // the remaining member zero. No particular slot is chosen while downloading; activation names
    // the slot later.
    const wire::FirmwareDownloadV2 download {
        wire::kFirmwareDownloadV2Version, sizeof(download), offset, piece, wire::kRstFirmwareAnySlot, {}};
    // The data length is the descriptor plus this piece, so a last piece of 4096 bytes makes a
    // shorter request than a full one before it. The limit argument is therefore ignored.
    if (!FirmwareRequest(buffer, port, wire::kFirmwareFunctionDownload,
                         piece + static_cast<std::uint32_t>(sizeof(download)))) {
      return false;
    }
    std::memcpy(buffer.data() + wire::kRstFirmwareDataOffset, &download, sizeof(download));
    // The buffer ends piece bytes behind the descriptor, so this copy fits as long as the image
    // offset is not beyond the data offset plus the descriptor size.
    std::memcpy(buffer.data() + wire::kRstFirmwareImageOffset, image + offset, piece);
    return true;
  };
  return DownloadImage(handle, length, build, returnCode, message, progress);
}

// No transfer limit is asked for, since the request holds just the activate descriptor. If the
// buffer cannot be had the method still returns 0, with returnCode unwritten and the reason in
// message, so callers have to look at more than the return value.
std::uint32_t CHostNVMeDiskInterfaceWinIRST::NVMe_ActivateFW(platform::Handle handle, std::uint8_t slot,
                                                             std::uint32_t* returnCode, std::wstring& message,
                                                             std::int32_t port) {
  std::vector<std::uint8_t> buffer;
  if (!FirmwareRequest(buffer, port, wire::kFirmwareFunctionActivate, sizeof(wire::FirmwareActivate))) {
    message = AllocateFailedMessage(platform::win32::kNotEnoughMemory);
    return 0;
  }
  return SendActivateRequest(handle, buffer, wire::kRstFirmwareDataOffset, slot, returnCode, message);
}

}  // namespace flox
