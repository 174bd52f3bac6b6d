/*
 * Carries out the NVMe requests of the Windows in-box driver as admin commands on the drive's
 * controller node. Each entry point checks the caller's buffer, builds or parses a command, sends
 * it through RunAdmin and writes the answer in the layout the caller expects. RunAdmin opens and
 * closes the node for each command, so no state is kept between calls. A command the system could
 * not carry out fails the call; a status from the controller is reported in a way that depends on
 * the request.
 */
#include "platform/linux/NvmeRequests.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/NvmeDriverRequests.h"
#include "platform/linux/ErrnoToWin32.h"
#include "platform/linux/NvmePieceLimit.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox::platform::linux_ {
namespace {

IoResult Failed(std::uint32_t error) { return {false, 0, error}; }
IoResult Succeeded(std::uint32_t bytes) { return {true, bytes, win32::kSuccess}; }

// Firmware Commit takes the action in bits 5:3 of dword 10, above the slot number in bits 2:0.
constexpr std::uint32_t kCommitReplaceAndActivate = wire::kNvmeCommitReplaceAndActivate << 3;

// Keeps two kinds of failure apart. If error is set, the controller gave no answer and the other
// fields mean nothing; if it is kSuccess, status holds the controller's own verdict, which may
// still be a failure.
struct AdminResult {
  std::uint32_t error = win32::kSuccess;  // the request never completed: the system error
  std::uint16_t status = 0;               // completion status half-word, phase bit 0
  std::uint32_t dword0 = 0;
};

// One admin command on the drive's controller node; data goes in the direction the opcode
// says. refusal receives the kernel's reason when it refused the command.
AdminResult RunAdmin(ISystemCalls& calls, const DriveEntry& drive, const NvmeAdminCommand& command,
                     std::span<std::uint8_t> data, std::string& refusal) {
  if (drive.controllerNode.empty()) return {win32::kNotSupported};
  const int fd = calls.Open(drive.controllerNode, O_RDWR | O_CLOEXEC);
  if (fd < 0) return {Win32ErrorFromErrno(-fd)};
  // Fields not set below stay zero, among them the timeout, which leaves the driver's default in
  // force.
  nvme_passthru_cmd request {};
  // Only the opcode byte of dword 0 is taken; the kernel fills in the command identifier itself.
  request.opcode = static_cast<std::uint8_t>(command[0] & 0xFF);
  request.nsid = command[1];
  request.cdw2 = command[2];
  request.cdw3 = command[3];
  request.addr = data.empty() ? 0 : reinterpret_cast<std::uintptr_t>(data.data());
  request.data_len = static_cast<std::uint32_t>(data.size());
  request.cdw10 = command[10];
  request.cdw11 = command[11];
  request.cdw12 = command[12];
  request.cdw13 = command[13];
  request.cdw14 = command[14];
  request.cdw15 = command[15];
  const int answer = calls.NvmeAdmin(fd, request);
  // Closed before the answer is looked at, so that every path below leaves no descriptor open.
  calls.Close(fd);
  // Negative is an errno from the kernel, zero or more is the NVMe status of a command that was
  // completed.
  if (answer < 0) {
    // Nothing reached the controller; the kernel's reason is all there is to tell.
    char text[256];
    std::snprintf(text, sizeof(text), "The kernel refused NVMe admin command 0x%02X with %u data bytes: %s (errno %d)",
                  request.opcode, request.data_len, std::strerror(-answer), -answer);
    refusal = text;
    return {Win32ErrorFromErrno(-answer)};
  }
  // The kernel's status has the status code in bits 7:0; the completion entry's half-word
  // carries the phase tag below it.
  return {win32::kSuccess, wire::NvmeStatusWordFromField(static_cast<std::uint32_t>(answer)), request.result};
}

bool StatusFailed(std::uint16_t status) { return wire::NvmeStatusWordFailed(status); }

// Memory from aligned_alloc must go back through free; the default delete[] of unique_ptr would
// not match it.
struct FreeMemory {
  void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
using PageAlignedBytes = std::unique_ptr<std::uint8_t[], FreeMemory>;

// A zeroed buffer that starts on a page, so that a piece of n pages is n segments.
PageAlignedBytes PageAligned(std::size_t size, std::size_t pageSize) {
  // Rounded up to whole pages because aligned_alloc wants a multiple of the alignment: 5000 bytes
  // with 4096-byte pages take 8192.
  const std::size_t whole = (size + pageSize - 1) / pageSize * pageSize;
  PageAlignedBytes bytes(static_cast<std::uint8_t*>(std::aligned_alloc(pageSize, whole)));
  if (bytes) std::memset(bytes.get(), 0, whole);
  return bytes;
}

// The largest piece the kernel and the controller take (NvmePieceLimit.h).
IoResult AdapterDescriptor(ISystemCalls& calls, const DriveEntry& drive, void* out, std::uint32_t outSize,
                           std::string& refusal) {
  if (out == nullptr || outSize < 8) return Failed(win32::kInsufficientBuffer);
  std::vector<std::uint8_t> identify(sizeof(wire::NvmeIdentifyController));
  NvmeAdminCommand command {};
  command[0] = wire::kNvmeOpIdentify;
  command[10] = wire::kNvmeIdentifyControllerData;
  const AdminResult result = RunAdmin(calls, drive, command, identify, refusal);
  // Only a command that got no answer fails the query. If the controller answers with an error
  // status, the limit is computed without a granularity.
  if (result.error != win32::kSuccess) return Failed(result.error);
  const std::uint8_t granularity = identify[offsetof(wire::NvmeIdentifyController, Fwug)];  // 4 KiB units
  // 0 names no granularity, 0xFF any.
  const bool named = !StatusFailed(result.status) && granularity != 0 && granularity != 0xFF;
  // A granularity of 4 units, for example, is passed on as 16384 bytes; 0 tells NvmePieceLimit to
  // skip that rounding.
  return AnswerAdapterDescriptor(NvmePieceLimit(drive, calls.PageSize(), named ? granularity * 4096u : 0), out,
                                 outSize);
}

}  // namespace

IoResult NvmeQueryProperty(ISystemCalls& calls, const DriveEntry& drive, std::uint32_t propertyId, const void* in,
                           std::uint32_t inSize, void* out, std::uint32_t outSize, std::string& refusal) {
  // Handled before the protocol query is parsed, as the adapter property needs no input beyond its
  // id.
  if (propertyId == wire::kStorageAdapterProperty) return AdapterDescriptor(calls, drive, out, outSize, refusal);
  wire::StorageProtocolQuery query {};
  if (in == nullptr || inSize < sizeof(query)) return Failed(win32::kInvalidParameter);
  std::memcpy(&query, in, sizeof(query));
  const std::optional<NvmeAdminCommand> command = AdminCommandOfQuery(query);
  if (!command) return Failed(win32::kNotSupported);
  const std::uint32_t length = query.Protocol.ProtocolDataLength;
  // Added in 64 bits, so that a length close to 4 GiB cannot wrap to a small end and pass the size
  // check.
  const std::uint64_t end = std::uint64_t {wire::kProtocolQueryDataOffset} + length;
  if (out == nullptr || outSize < end) return Failed(win32::kInsufficientBuffer);
  auto* bytes = static_cast<std::uint8_t*>(out);
  // The query was copied to a local above, so clearing the output does no harm when the caller
  // uses one buffer for both.
  std::memset(bytes, 0, static_cast<std::size_t>(end));
  const AdminResult result =
      RunAdmin(calls, drive, *command, {bytes + wire::kProtocolQueryDataOffset, length}, refusal);
  if (result.error != win32::kSuccess) return Failed(result.error);
  // This request reports a controller error as a failed call, with the NVMe status turned into a
  // Win32 error.
  if (StatusFailed(result.status)) return Failed(win32::NvmeStatusError(result.status));
  CompleteProtocolQuery(bytes, query, result.dword0);
  return Succeeded(static_cast<std::uint32_t>(end));
}

IoResult NvmeProtocolCommand(ISystemCalls& calls, const DriveEntry& drive, void* buffer, std::uint32_t inSize,
                             std::uint32_t outSize, std::string& refusal) {
  ProtocolCommandRequest request;
  if (const std::uint32_t error = ParseProtocolCommand(buffer, inSize, outSize, request); error != win32::kSuccess) {
    return Failed(error);
  }
  const AdminResult result = RunAdmin(calls, drive, request.command, request.data, refusal);
  if (result.error != win32::kSuccess) return Failed(result.error);
  // A status from the controller, even a failing one, is written into the buffer and the call
  // succeeds; the caller has to read the status there.
  CompleteProtocolCommand(buffer, result.status, result.dword0);
  return Succeeded(inSize);
}

IoResult NvmeFirmwareRequest(ISystemCalls& calls, const DriveEntry& drive, void* buffer, std::uint32_t inSize,
                             std::uint32_t outSize, std::string& refusal) {
  // The answer is written over the request in the same buffer, so the output size must cover the
  // input.
  if (buffer == nullptr || outSize < inSize) return Failed(win32::kInvalidParameter);
  const std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), inSize);
  // Anything else through the miniport (CSMI, the RST driver) has no driver here.
  const std::optional<FirmwareRequest> request = ParseFirmwareRequest(bytes);
  if (!request) return Failed(win32::kNotSupported);
  NvmeAdminCommand command {};
  AdminResult result;
  if (request->function == wire::kFirmwareFunctionDownload) {
    // The command counts dwords: the offset must fall on one, the piece is padded to one.
    if (request->offset % 4 != 0 || request->offset / 4 > 0xFFFFFFFFu || request->piece.empty()) {
      return Failed(win32::kInvalidParameter);
    }
    // A piece of 4094 bytes is padded to 4096; the added bytes are zero because PageAligned clears
    // the buffer.
    const std::size_t padded = (request->piece.size() + 3) / 4 * 4;
    const PageAlignedBytes piece = PageAligned(padded, calls.PageSize());
    if (!piece) return Failed(win32::kNotEnoughMemory);
    std::memcpy(piece.get(), request->piece.data(), request->piece.size());
    command[0] = wire::kNvmeOpFirmwareDownload;
    // The count is zero-based: 4096 bytes are 1024 dwords and are sent as 1023. An empty piece was
    // refused above, since its count would wrap.
    command[10] = static_cast<std::uint32_t>(padded / 4 - 1);
    // Also in dwords, so byte offset 8192 is sent as 2048.
    command[11] = static_cast<std::uint32_t>(request->offset / 4);
    result = RunAdmin(calls, drive, command, {piece.get(), padded}, refusal);
  } else {
    command[0] = wire::kNvmeOpFirmwareCommit;
    // The mask keeps the slot within its three bits, so that it cannot change the commit action
    // above it.
    command[10] = (request->slot & 7u) | kCommitReplaceAndActivate;
    result = RunAdmin(calls, drive, command, {}, refusal);
  }
  if (result.error != win32::kSuccess) return Failed(result.error);
  // The controller's verdict goes into the return code, with 0 for success, while the call itself
  // succeeds either way.
  SetFirmwareReturnCode(bytes, StatusFailed(result.status) ? result.status : 0);
  return Succeeded(inSize);
}

}  // namespace flox::platform::linux_
