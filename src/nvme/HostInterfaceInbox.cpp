// The in-box NVMe driver: the standard operations as protocol-specific property queries,
// the pass-through as a storage protocol command, the firmware operations as miniport
// firmware requests on the physical drive.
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

// Goes into the miniport header of both the download and the activate request, so a change here
// affects both.
constexpr std::uint32_t kFirmwareTimeoutSeconds = 30;
// Goes into TimeOutValue of the pass-through command, which Windows takes in seconds. The property
// queries carry no timeout.
constexpr std::uint32_t kProtocolCommandTimeoutSeconds = 30;

// Every in-box firmware request, download or activate, has room for a piece of limit
// bytes: a fresh zeroed buffer with its head filled, or false when it cannot be had.
bool FirmwareRequest(std::vector<std::uint8_t>& buffer, std::uint32_t limit, std::uint32_t function) {
  // The sum is made in 64 bits, so a limit close to the 32-bit maximum cannot wrap to a small size
  // before AllocateRequest sees it.
  if (!AllocateRequest(std::uint64_t {limit} + wire::kInboxFirmwareImageOffset, buffer)) return false;
  wire::InboxFirmwareRequest head {};
  // The length in a miniport header leaves out the header itself. It is therefore the limit plus
  // the distance from the end of that header to the image, which equals the buffer size minus the
  // header size.
  head.Header = MiniportHeader(
      wire::kFirmwareSignature, kFirmwareTimeoutSeconds, wire::kFirmwareControlCode,
      limit + static_cast<std::uint32_t>(wire::kInboxFirmwareImageOffset - sizeof(wire::CsmiIoctlHeader)));
  // The data part is counted from the data offset: the download descriptor plus limit image bytes.
  // The same length is given for an activate request, although that one carries no image.
  head.Request = ControllerFirmwareRequest(function, wire::kInboxFirmwareDataOffset,
                                           limit + static_cast<std::uint32_t>(sizeof(wire::FirmwareDownload)));
  std::memcpy(buffer.data(), &head, sizeof(head));
  return true;
}

}  // namespace

// Runs one property query and returns 0 or a Win32 error. The query is a separate input block, and
// the answer arrives in its own buffer with the data behind the descriptor. The caller's buffer
// must hold length bytes; it and dword0 are written after the request has succeeded, so they keep
// their old contents on failure.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::ProtocolQuery(platform::Handle handle, std::uint32_t propertyId,
                                                            std::uint32_t dataType, std::uint32_t requestValue,
                                                            std::uint8_t* buffer, std::uint32_t length,
                                                            std::uint32_t* dword0) {
  wire::StorageProtocolQuery query {};
  query.PropertyId = propertyId;
  query.Protocol.ProtocolType = wire::kProtocolTypeNvme;
  query.Protocol.DataType = dataType;
  query.Protocol.ProtocolDataRequestValue = requestValue;
  // This offset counts from the start of the protocol-specific block, not from the start of the
  // buffer. kProtocolQueryDataOffset, used for the size and the copy below, counts from the start
  // of the whole answer, so the two must not be swapped.
  query.Protocol.ProtocolDataOffset = wire::kProtocolDataOffsetInBlock;
  query.Protocol.ProtocolDataLength = length;
  std::vector<std::uint8_t> out;
  if (!AllocateRequest(std::uint64_t {length} + wire::kProtocolQueryDataOffset, out)) {
    return platform::win32::kNotEnoughMemory;
  }
  const platform::IoResult io = SendDeviceControl(handle, platform::ioctl::kStorageQueryProperty, &query, sizeof(query),
                                                  out.data(), static_cast<std::uint32_t>(out.size()), nullptr);
  if (!io.ok) return io.lastError;
  std::memcpy(buffer, out.data() + wire::kProtocolQueryDataOffset, length);
  // The completion dword lies in the returned descriptor, not in the data, so it is read from the
  // answer by adding the offset of the block to the offset of the field. Callers that do not need
  // it pass null.
  if (dword0 != nullptr) {
    *dword0 = wire::ReadLe32(out.data() + offsetof(wire::StorageProtocolQuery, Protocol) +
                             offsetof(wire::StorageProtocolSpecificData, FixedProtocolReturnData));
  }
  return 0;
}

// The port is unused because the handle alone picks the controller. The buffer must have room for
// kNvmeDataBytes, which are copied in full.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_IdentifyController(platform::Handle handle, std::uint8_t* buffer,
                                                                      std::int32_t) {
  // Request value 0 on the adapter property: the controller's identify data.
  return ProtocolQuery(handle, wire::kStorageAdapterProtocolSpecificProperty, wire::kNvmeDataTypeIdentify, 0, buffer,
                       kNvmeDataBytes, nullptr);
}

// The namespace id is unused, so a different id on the same handle does not change the answer. To
// read another namespace the caller needs another handle.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_IdentifyNamespace(platform::Handle handle, std::uint32_t,
                                                                     std::uint8_t* buffer, std::int32_t) {
  // The device property answers for the namespace the handle stands for.
  return ProtocolQuery(handle, wire::kStorageDeviceProtocolSpecificProperty, wire::kNvmeDataTypeIdentify, 0, buffer,
                       kNvmeDataBytes, nullptr);
}

// The length is used twice, once to form the request value and once as the size of the transfer,
// and both come from the same argument so that they agree.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_GetLogPage(platform::Handle handle, std::uint8_t logId,
                                                              std::uint8_t* buffer, std::uint32_t length,
                                                              std::int32_t) {
  return ProtocolQuery(handle, wire::kStorageAdapterProtocolSpecificProperty, wire::kNvmeDataTypeLogPage,
                       LogPageRequestValue(logId, length), buffer, length, nullptr);
}

// The feature's value comes back in dword0, while the buffer receives a full kNvmeDataBytes copy.
// A caller that wants the dword alone still has to supply a buffer of that size.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_GetFeature(platform::Handle handle, std::uint8_t featureId,
                                                              std::uint8_t select, std::uint32_t* dword0,
                                                              std::uint8_t* buffer, std::int32_t) {
  return ProtocolQuery(handle, wire::kStorageAdapterProtocolSpecificProperty, wire::kNvmeDataTypeFeature,
                       FeatureRequestValue(featureId, select), buffer, kNvmeDataBytes, dword0);
}

// Sends one admin command with a single buffer serving as input and output. The return value
// covers the control request; the controller's own status is passed on through status without
// being judged here, so a caller has to look at both.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_PassThrough(platform::Handle handle, std::int32_t,
                                                               NvmeDirection direction,
                                                               const NvmeCommandDwords& command, std::uint8_t* data,
                                                               std::uint32_t length, NVMeStatusWord* status,
                                                               std::uint32_t* dword0) {
  // With no data phase the length is dropped, whatever the caller passed. The buffer then ends at
  // the data offset, both transfer lengths are 0 and data is not touched, so it may be null.
  if (direction == NvmeDirection::None) length = 0;
  std::vector<std::uint8_t> buffer;
  if (!AllocateRequest(std::uint64_t {length} + wire::kProtocolCommandDataOffset, buffer)) {
    return platform::win32::kNotEnoughMemory;
  }
  wire::StorageProtocolCommand head {};
  head.Version = wire::kProtocolCommandVersion;
  head.Length = wire::kProtocolCommandLength;
  head.ProtocolType = wire::kProtocolTypeNvme;
  head.Flags = wire::kProtocolCommandFlagAdapterRequest;
  head.CommandLength = sizeof(command);
  // At most one of the two transfer lengths is non-zero, since a command here moves data in one
  // direction.
  head.DataToDeviceTransferLength = direction == NvmeDirection::ToDevice ? length : 0;
  head.DataFromDeviceTransferLength = direction == NvmeDirection::FromDevice ? length : 0;
  head.TimeOutValue = kProtocolCommandTimeoutSeconds;
  // No error information length is set, so this offset reserves no room and may coincide with the
  // start of the data.
  head.ErrorInfoOffset = wire::kProtocolCommandDataOffset;
  head.DataToDeviceBufferOffset = wire::kProtocolCommandDataOffset;
  // Data from the device would follow the data sent to it. Reading 4096 bytes puts the offset
  // right at the data offset; writing 4096 bytes puts it 4096 further on, at the end of the
  // buffer, where the zero read length keeps it unused.
  head.DataFromDeviceBufferOffset =
      wire::kProtocolCommandDataOffset + (direction == NvmeDirection::ToDevice ? length : 0);
  // Marks the command as an admin command, so the opcode in the dwords is taken from the admin set
  // and not from the I/O set.
  head.CommandSpecific = wire::kProtocolCommandAdminCommand;
  std::memcpy(buffer.data(), &head, sizeof(head));
  std::memcpy(buffer.data() + wire::kProtocolCommandCommandOffset, command.data(), sizeof(command));
  if (direction == NvmeDirection::ToDevice && length != 0) {
    std::memcpy(buffer.data() + wire::kProtocolCommandDataOffset, data, length);
  }
  const auto size = static_cast<std::uint32_t>(buffer.size());
  const platform::IoResult io = SendDeviceControl(handle, platform::ioctl::kStorageProtocolCommand, buffer.data(), size,
                                                  buffer.data(), size, nullptr);
  if (!io.ok) return io.lastError;
  // The offset is taken from the local head because the driver has written its answer over the
  // copy in the buffer.
  if (direction == NvmeDirection::FromDevice && length != 0) {
    std::memcpy(data, buffer.data() + head.DataFromDeviceBufferOffset, length);
  }
  // Status and dword0 are read from the buffer, since the local head still holds the zeros from
  // before the request. The low two bytes of ErrorCode make up the status word. Either pointer may
  // be null.
  if (status != nullptr) {
    *status = wire::ReadLe16(buffer.data() + offsetof(wire::StorageProtocolCommand, ErrorCode));
  }
  if (dword0 != nullptr) {
    *dword0 = wire::ReadLe32(buffer.data() + offsetof(wire::StorageProtocolCommand, FixedProtocolReturnData));
  }
  return 0;
}

std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_DownloadFWFile(platform::Handle handle, const std::wstring& filePath,
                                                                  std::uint32_t* returnCode, std::wstring& message,
                                                                  std::int32_t port, DownloadProgress progress) {
  return DownloadFirmwareFile(*this, handle, filePath, returnCode, message, port, progress);
}

// DownloadImage drives the transfer and calls the builder below for the request of a piece; this
// method adds the in-box layout. The image is not copied as a whole, so it must stay valid until
// the call returns.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_DownloadFW(platform::Handle handle, const std::uint8_t* image,
                                                              std::uint32_t length, std::uint32_t* returnCode,
                                                              std::wstring& message, std::int32_t,
                                                              DownloadProgress progress) {
  // The request is sized by the limit and not by the piece. With a limit of 131072 and a last
  // piece of 4096, the buffer still has room for 131072 image bytes; the descriptor names 4096 and
  // the remainder stays zero.
  const auto build = [image](std::uint32_t offset, std::uint32_t piece, std::uint32_t limit,
                             std::vector<std::uint8_t>& buffer) {
    if (!FirmwareRequest(buffer, limit, wire::kFirmwareFunctionDownload)) return false;
    const wire::FirmwareDownload download {wire::kFirmwareDownloadVersion, sizeof(download), offset, piece};
    std::memcpy(buffer.data() + wire::kInboxFirmwareDataOffset, &download, sizeof(download));
    // The buffer has exactly limit bytes from the image offset on, so a piece must not be longer
    // than the limit. The offset moves the source within the image; the target place is the same
    // for each piece.
    std::memcpy(buffer.data() + wire::kInboxFirmwareImageOffset, image + offset, piece);
    return true;
  };
  return DownloadImage(handle, length, build, returnCode, message, progress);
}

// The two early exits return 0 just as a sent request may, and leave returnCode unwritten. The
// reason is in message, so a caller must not take 0 alone as proof that the firmware was
// activated.
std::uint32_t CHostNVMeDiskInterfaceWinInbox::NVMe_ActivateFW(platform::Handle handle, std::uint8_t slot,
                                                              std::uint32_t* returnCode, std::wstring& message,
                                                              std::int32_t) {
  // No image is sent, but the limit is still needed because FirmwareRequest sizes download and
  // activate requests alike.
  std::uint32_t limit = 0;
  if (!AdapterTransferLimit(handle, limit, message)) return 0;
  std::vector<std::uint8_t> buffer;
  if (!FirmwareRequest(buffer, limit, wire::kFirmwareFunctionActivate)) {
    message = AllocateFailedMessage(platform::win32::kNotEnoughMemory);
    return 0;
  }
  return SendActivateRequest(handle, buffer, wire::kInboxFirmwareDataOffset, slot, returnCode, message);
}

}  // namespace flox
