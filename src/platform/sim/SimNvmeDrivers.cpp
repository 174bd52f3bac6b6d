/*
 * Each request is turned into a call on the simulated controller, and the answer goes back in the
 * layout its Windows driver uses. Control runs the same way in the request functions that take a
 * controller: check the buffer sizes, decode, call the controller, write the reply into the
 * caller's buffer. IoResult tells whether the driver accepted the request. A command the
 * controller refused fails the call in a property query alone; elsewhere the call succeeds and the
 * status travels in the buffer. No state is kept here between calls.
 */
#include "platform/sim/SimNvmeDrivers.h"

#include <cstring>
#include <span>

#include "platform/NvmeDriverRequests.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox::platform::sim {
namespace {

namespace wire = platform::wire;

IoResult Fail(std::uint32_t error) { return {false, 0, error}; }
IoResult Succeed(std::uint32_t bytes) { return {true, bytes, win32::kSuccess}; }

bool Failed(std::uint16_t status) { return wire::NvmeStatusWordFailed(status); }

// The array reference fixes the length at 8 characters, so a signature carries no terminating zero
// and is compared in full, trailing space included. The buffer must already be known to hold the
// header.
bool SignatureIs(const std::uint8_t* buffer, const char (&signature)[8]) {
  return std::memcmp(buffer + offsetof(wire::CsmiIoctlHeader, Signature), signature, 8) == 0;
}

// A firmware request of either driver: the download piece or the commit it asks for,
// with the controller's status in the header's return code.
IoResult FirmwareFunction(SimNvmeController& controller, std::uint8_t* bytes, std::uint32_t size) {
  const std::optional<FirmwareRequest> request = ParseFirmwareRequest({bytes, size});
  if (!request) return Fail(win32::kInvalidParameter);
  // Whatever the parser accepts that is not a download is treated as an activation.
  const std::uint16_t status = request->function == wire::kFirmwareFunctionDownload
                                   ? controller.DownloadPiece(request->offset, request->piece)
                                   : controller.ActivateDownloaded(request->slot);
  // A status word that does not count as failed is reported as 0. The call succeeds either way, so
  // the host has to read the return code to learn that a piece or a commit was refused.
  SetFirmwareReturnCode({bytes, size}, Failed(status) ? status : 0);
  return Succeed(size);
}

}  // namespace

IoResult AdapterDescriptor(std::uint32_t maxTransfer, void* out, std::uint32_t outSize) {
  return AnswerAdapterDescriptor(maxTransfer, out, outSize);
}

IoResult InboxProtocolQuery(SimNvmeController& controller, const void* in, std::uint32_t inSize, void* out,
                            std::uint32_t outSize) {
  wire::StorageProtocolQuery query {};
  if (in == nullptr || inSize < sizeof(query)) return Fail(win32::kInvalidParameter);
  // The query is copied because in and out may be the same buffer: clearing the output below would
  // otherwise erase the request that CompleteProtocolQuery still needs.
  std::memcpy(&query, in, sizeof(query));
  const wire::StorageProtocolSpecificData& protocol = query.Protocol;
  // The sum is made in 64 bits, so a data length near 4 GB cannot wrap round to a small end and
  // pass the size check.
  const std::uint64_t end = std::uint64_t {wire::kProtocolQueryDataOffset} + protocol.ProtocolDataLength;
  if (out == nullptr || outSize < end) return Fail(win32::kInsufficientBuffer);

  const std::optional<NvmeAdminCommand> command = AdminCommandOfQuery(query);
  if (!command) return Fail(win32::kInvalidParameter);
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::memset(bytes, 0, static_cast<std::size_t>(end));
  const NvmeReply reply =
      controller.Admin(*command, {bytes + wire::kProtocolQueryDataOffset, protocol.ProtocolDataLength});
  // Here the NVMe status becomes the error of the call itself, and no reply header is written.
  if (Failed(reply.status)) return Fail(win32::NvmeStatusError(reply.status));
  CompleteProtocolQuery(bytes, query, reply.dword0);
  return Succeed(static_cast<std::uint32_t>(end));
}

IoResult InboxProtocolCommand(SimNvmeController& controller, void* buffer, std::uint32_t inSize,
                              std::uint32_t outSize) {
  // The simulated driver refuses every malformed command alike, another protocol included.
  ProtocolCommandRequest request;
  if (ParseProtocolCommand(buffer, inSize, outSize, request) != win32::kSuccess) return Fail(win32::kInvalidParameter);
  const NvmeReply reply = controller.Admin(request.command, request.data);
  // The status is stored whether or not the command failed; the call reports success because the
  // driver did deliver it.
  CompleteProtocolCommand(buffer, reply.status, reply.dword0);
  return Succeed(inSize);
}

IoResult InboxFirmwareRequest(SimNvmeController& controller, void* buffer, std::uint32_t inSize,
                              std::uint32_t outSize) {
  // The reply is written over the request, so the output size must cover at least the input size.
  if (buffer == nullptr || inSize < wire::kInboxFirmwareDataOffset || outSize < inSize) {
    return Fail(win32::kInvalidParameter);
  }
  return FirmwareFunction(controller, static_cast<std::uint8_t*>(buffer), inSize);
}

int RstPathNumber(const void* buffer, std::uint32_t size) {
  if (buffer == nullptr || size < wire::kRstFirmwareDataOffset) return -1;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (!SignatureIs(bytes, wire::kRstNvmeSignature) && !SignatureIs(bytes, wire::kRstFirmwareSignature)) return -1;
  // The path number is read at the same offset for both signatures. As one unsigned byte it is 0
  // to 255 and cannot be mistaken for the -1 of a foreign buffer.
  return bytes[offsetof(wire::RstNvmePassThrough, PathId)];
}

IoResult RstRequest(SimNvmeController& controller, void* buffer, std::uint32_t inSize, std::uint32_t outSize) {
  if (buffer == nullptr || outSize < inSize) return Fail(win32::kInvalidParameter);
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t controlCode = wire::ReadLe32(bytes + offsetof(wire::CsmiIoctlHeader, ControlCode));
  // Firmware requests leave here, before the control code is tested, because that test applies to
  // the pass-through alone.
  if (SignatureIs(bytes, wire::kRstFirmwareSignature)) return FirmwareFunction(controller, bytes, inSize);
  if (controlCode != wire::kRstNvmePassThroughControlCode || inSize < wire::kRstNvmeHeaderSize) {
    return Fail(win32::kInvalidParameter);
  }
  const std::uint32_t dataOffset = wire::ReadLe32(bytes + offsetof(wire::RstNvmePassThrough, DataOffset));
  const std::uint32_t dataLength = wire::ReadLe32(bytes + offsetof(wire::RstNvmePassThrough, DataLength));
  // Added in 32 bits, an offset of FFFFFFF0h and a length of 20h would give 10h and pass; in 64
  // bits the sum is 100000010h and is refused.
  if (std::uint64_t {dataOffset} + dataLength > inSize) return Fail(win32::kInvalidParameter);
  NvmeCommand command {};
  std::memcpy(command.data(), bytes + offsetof(wire::RstNvmePassThrough, Command), sizeof(command));
  const NvmeReply reply = controller.Admin(command, {bytes + dataOffset, dataLength});
  // The whole completion entry is cleared first, so that nothing the host left there is read as
  // part of the reply beside the two fields set below.
  std::memset(bytes + offsetof(wire::RstNvmePassThrough, Completion), 0, 16);
  wire::WriteLe32(bytes + wire::kRstCompletionDword0Offset, reply.dword0);
  wire::WriteLe16(bytes + wire::kRstCompletionStatusOffset, reply.status);
  return Succeed(inSize);
}

}  // namespace flox::platform::sim
