#pragma once
// The CSMI SATA/STP pass-through request that carries one ATA pass-through record to a
// drive behind a RAID controller's miniport: building the frame (168 bytes plus the data)
// and reading the answer back into the record. Shared by the command objects and the
// request layer.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/wire/Ata.h"

namespace flox::csmi {

// The Flags field for the record's AtaFlags: read, write and DMA.
std::uint32_t StpFlagsOf(std::uint16_t ataFlags);

struct StpFrame {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t size = 0;

  bool IsAllocated() const { return bytes != nullptr; }
  std::span<std::uint8_t> Span() { return {bytes.get(), size}; }
};

// dataLength + 168 zeroed bytes; no bytes when that cannot be allocated or does not fit the
// request's 32-bit lengths.
StpFrame AllocateStpFrame(std::uint32_t dataLength);

// Fills a zeroed frame of DataTransferLength + 168 bytes from the record: header, the
// register host-to-device FIS, flags, and the data buffer's contents when there are any.
// False (nothing written) when the frame has another size.
bool FillStpFrame(const platform::wire::AtaPassThroughDirect& record, const std::uint8_t sasAddress[8],
                  std::span<std::uint8_t> frame);

// Reads a completed frame: the status FIS's status goes into the record's status byte;
// CMD_ERR_DEVICE when the miniport, the connection or the status reports an error,
// otherwise the data are copied back into the record's buffer and CMD_OK.
std::int32_t JudgeStpAnswer(std::span<const std::uint8_t> frame, platform::wire::AtaPassThroughDirect& record);

}  // namespace flox::csmi
