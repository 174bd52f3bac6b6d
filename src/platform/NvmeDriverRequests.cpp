/*
 * Translates driver request buffers into NVMe commands or firmware steps, and writes the results
 * back in the layout the requester expects. A caller parses a request, carries it out and then
 * calls the matching completion function on the same buffer. The parsers hand out spans into that
 * buffer instead of copies, so it must outlive the request. The completion functions check no
 * sizes and rely on a buffer that is large enough, such as one its parser has accepted.
 */
#include "platform/NvmeDriverRequests.h"

#include <algorithm>
#include <cstring>

#include "platform/wire/LittleEndian.h"
#include "platform/wire/StorageQuery.h"

namespace flox::platform {
namespace {

// Compares exactly 8 bytes, with no terminating NUL expected. The caller must have checked that
// the buffer reaches past the signature.
bool SignatureIs(std::span<const std::uint8_t> buffer, const char (&signature)[8]) {
  return std::memcmp(buffer.data() + offsetof(wire::CsmiIoctlHeader, Signature), signature, 8) == 0;
}

}  // namespace

std::optional<NvmeAdminCommand> AdminCommandOfQuery(const wire::StorageProtocolQuery& query) {
  const wire::StorageProtocolSpecificData& protocol = query.Protocol;
  const bool device = query.PropertyId == wire::kStorageDeviceProtocolSpecificProperty;
  // Besides the property and the protocol, the data must be announced at the one offset the
  // answer's layout uses; any other offset counts as a query of another kind.
  if ((!device && query.PropertyId != wire::kStorageAdapterProtocolSpecificProperty) ||
      protocol.ProtocolType != wire::kProtocolTypeNvme ||
      protocol.ProtocolDataOffset != wire::kProtocolDataOffsetInBlock) {
    return std::nullopt;
  }
  // Starts with all 16 dwords at zero, so each case sets only those that differ.
  NvmeAdminCommand command {};
  switch (protocol.DataType) {
    case wire::kNvmeDataTypeIdentify:
      command[0] = wire::kNvmeOpIdentify;
      command[1] = device ? 1 : 0;
      command[10] = device ? wire::kNvmeIdentifyNamespaceData : wire::kNvmeIdentifyControllerData;
      return command;
    // Unlike identify, a log page is asked for all namespaces whichever of the two properties was
    // queried. The request value goes into dword 10 unchanged, and no transfer length is added
    // here.
    case wire::kNvmeDataTypeLogPage:
      command[0] = wire::kNvmeOpGetLogPage;
      command[1] = wire::kNvmeAllNamespaces;
      command[10] = protocol.ProtocolDataRequestValue;
      return command;
    case wire::kNvmeDataTypeFeature:
      command[0] = wire::kNvmeOpGetFeatures;
      command[10] = protocol.ProtocolDataRequestValue;
      return command;
    default: return std::nullopt;
  }
}

IoResult AnswerAdapterDescriptor(std::uint32_t maxTransfer, void* out, std::uint32_t outSize) {
  // The first 8 bytes hold Version and Size. A requester can ask for just these, read the full
  // size from them and ask again with a large enough buffer.
  if (out == nullptr || outSize < 8) return {false, 0, win32::kInsufficientBuffer};
  wire::StorageAdapterDescriptor descriptor {};
  descriptor.Version = sizeof(descriptor);
  descriptor.Size = sizeof(descriptor);
  descriptor.MaximumTransferLength = maxTransfer;
  descriptor.BusType = static_cast<std::uint8_t>(wire::bus::kNvme);
  const std::uint32_t bytes = std::min<std::uint32_t>(outSize, sizeof(descriptor));
  std::memcpy(out, &descriptor, bytes);
  return {true, bytes, win32::kSuccess};
}

void CompleteProtocolQuery(void* out, const wire::StorageProtocolQuery& query, std::uint32_t dword0) {
  // Working on a copy lets query refer to the same memory as out. The bytes of out behind this
  // head are left alone, so data already placed there survives.
  wire::StorageProtocolQuery descriptor = query;
  descriptor.PropertyId = sizeof(descriptor);  // Version
  descriptor.QueryType = sizeof(descriptor);   // Size
  descriptor.Protocol.FixedProtocolReturnData = dword0;
  std::memcpy(out, &descriptor, sizeof(descriptor));
}

std::uint32_t ParseProtocolCommand(void* buffer, std::uint32_t inSize, std::uint32_t outSize,
                                   ProtocolCommandRequest& request) {
  // The answer overwrites the request in place, so the output may not be smaller than the input.
  if (buffer == nullptr || inSize < wire::kProtocolCommandDataOffset || outSize < inSize) {
    return win32::kInvalidParameter;
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  wire::StorageProtocolCommand head {};
  std::memcpy(&head, bytes, sizeof(head));
  if (head.ProtocolType != wire::kProtocolTypeNvme) return win32::kNotSupported;
  // A command moves data in one direction at most. Both lengths may be zero, which is a command
  // without data.
  if (head.CommandLength != sizeof(NvmeAdminCommand) ||
      (head.DataToDeviceTransferLength != 0 && head.DataFromDeviceTransferLength != 0)) {
    return win32::kInvalidParameter;
  }
  const bool toDevice = head.DataToDeviceTransferLength != 0;
  // Without data the from-device fields are used: the length is 0 and the span comes out empty.
  const std::uint64_t offset = toDevice ? head.DataToDeviceBufferOffset : head.DataFromDeviceBufferOffset;
  const std::uint32_t length = toDevice ? head.DataToDeviceTransferLength : head.DataFromDeviceTransferLength;
  if (offset + length > inSize) return win32::kInvalidParameter;
  std::memcpy(request.command.data(), bytes + wire::kProtocolCommandCommandOffset, sizeof(request.command));
  request.data = {bytes + offset, length};
  return win32::kSuccess;
}

void CompleteProtocolCommand(void* buffer, std::uint16_t status, std::uint32_t dword0) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // The 16-bit status is widened to fill the 32-bit field. Data read from the device needs no
  // copying, because request.data already points into this buffer.
  wire::WriteLe32(bytes + offsetof(wire::StorageProtocolCommand, ErrorCode), status);
  wire::WriteLe32(bytes + offsetof(wire::StorageProtocolCommand, FixedProtocolReturnData), dword0);
}

std::optional<FirmwareRequest> ParseFirmwareRequest(std::span<std::uint8_t> buffer) {
  if (buffer.size() < wire::kInboxFirmwareDataOffset) return std::nullopt;
  const std::uint32_t controlCode = wire::ReadLe32(buffer.data() + offsetof(wire::CsmiIoctlHeader, ControlCode));
  const bool rst = SignatureIs(buffer, wire::kRstFirmwareSignature);
  // Signature and control code must belong to the same driver: the RST signature with the in-box
  // control code is refused, and so is the reverse.
  if (rst ? controlCode != wire::kRstFirmwareControlCode
          : !SignatureIs(buffer, wire::kFirmwareSignature) || controlCode != wire::kFirmwareControlCode) {
    return std::nullopt;
  }
  wire::FirmwareRequestBlock block {};
  std::memcpy(&block,
              buffer.data() +
                  (rst ? offsetof(wire::RstFirmwareRequest, Request) : offsetof(wire::InboxFirmwareRequest, Request)),
              sizeof(block));
  const std::size_t dataOffset = rst ? wire::kRstFirmwareDataOffset : wire::kInboxFirmwareDataOffset;
  // Insisting on the fixed offset lets the reads below use the constant of the layout instead of a
  // value from the request.
  if (block.DataBufferOffset != dataOffset) return std::nullopt;

  // Fields that do not belong to the function keep their defaults: a download leaves slot at 0, an
  // activation leaves offset at 0 and piece empty.
  FirmwareRequest request;
  request.function = block.Function;
  if (block.Function == wire::kFirmwareFunctionDownload) {
    const std::size_t imageOffset = rst ? wire::kRstFirmwareImageOffset : wire::kInboxFirmwareImageOffset;
    if (buffer.size() < imageOffset) return std::nullopt;
    wire::FirmwareDownload download {};  // the first 24 bytes of either version
    std::memcpy(&download, buffer.data() + dataOffset, sizeof(download));
    // The check above keeps this subtraction from going below zero, and subtracting avoids a sum
    // that a huge BufferSize could wrap. With 4096 bytes behind imageOffset, a BufferSize of 4096
    // passes and 4097 is refused.
    if (download.BufferSize > buffer.size() - imageOffset) return std::nullopt;
    request.offset = download.Offset;
    request.piece = buffer.subspan(imageOffset, static_cast<std::size_t>(download.BufferSize));
    return request;
  }
  if (block.Function == wire::kFirmwareFunctionActivate) {
    // An activation carries no image, so the buffer only has to hold its small structure.
    if (buffer.size() < dataOffset + sizeof(wire::FirmwareActivate)) return std::nullopt;
    request.slot = buffer[dataOffset + offsetof(wire::FirmwareActivate, SlotToActivate)];
    return request;
  }
  return std::nullopt;
}

// Only the return code changes. The buffer should be one that ParseFirmwareRequest accepted, since
// its length is not checked again.
void SetFirmwareReturnCode(std::span<std::uint8_t> buffer, std::uint16_t status) {
  wire::WriteLe32(buffer.data() + offsetof(wire::CsmiIoctlHeader, ReturnCode), status);
}

}  // namespace flox::platform
