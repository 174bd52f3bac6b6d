#pragma once
// What the NVMe requests of the Windows drivers ask for, read once for every stand-in of
// those drivers (the simulated machine, the Linux kernel): the admin command behind a
// protocol-specific property query, and the download or activation behind a miniport
// firmware request of the in-box ("FIRMWARE") or the RST ("IntelFw ") driver.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/StorageStack.h"
#include "platform/wire/Nvme.h"

namespace flox::platform {

using NvmeAdminCommand = std::array<std::uint32_t, 16>;

// The admin command a protocol-specific query (property 49 or 50, NVMe) stands for: the
// adapter property's identify asks for the controller, the device property's for
// namespace 1. Nothing when the query is of another kind.
std::optional<NvmeAdminCommand> AdminCommandOfQuery(const wire::StorageProtocolQuery& query);

// The answer to the storage adapter property of an NVMe adapter whose largest transfer is
// maxTransfer, cut to outSize (at least 8 bytes).
IoResult AnswerAdapterDescriptor(std::uint32_t maxTransfer, void* out, std::uint32_t outSize);

// Puts the head of a protocol-specific query's answer (the query as asked, with its version,
// size and the command's dword 0) at the start of out.
void CompleteProtocolQuery(void* out, const wire::StorageProtocolQuery& query, std::uint32_t dword0);

// The admin command of a storage protocol command and the data area it reads or writes,
// in a buffer that is answered in place.
struct ProtocolCommandRequest {
  NvmeAdminCommand command {};
  std::span<std::uint8_t> data;
};

// Reads a storage protocol command of inSize bytes whose answer may take outSize bytes:
// win32::kSuccess with the request; win32::kNotSupported when it is not an NVMe command;
// win32::kInvalidParameter when the buffer does not hold together.
std::uint32_t ParseProtocolCommand(void* buffer, std::uint32_t inSize, std::uint32_t outSize,
                                   ProtocolCommandRequest& request);

// Puts the completion status half-word and dword 0 into a protocol command's answer.
void CompleteProtocolCommand(void* buffer, std::uint16_t status, std::uint32_t dword0);

struct FirmwareRequest {
  std::uint32_t function = 0;  // wire::kFirmwareFunctionDownload or ...Activate
  std::uint64_t offset = 0;    // download: where the piece goes in the image
  std::span<std::uint8_t> piece;
  std::uint8_t slot = 0;  // activate: the slot to commit into
};

// The firmware request in a miniport buffer of either driver; nothing when the buffer is
// none or does not hold together.
std::optional<FirmwareRequest> ParseFirmwareRequest(std::span<std::uint8_t> buffer);

// Puts a completed firmware request's NVMe status half-word (0 for success) into the
// header's return code.
void SetFirmwareReturnCode(std::span<std::uint8_t> buffer, std::uint16_t status);

}  // namespace flox::platform
