#pragma once
// SCSI/ATA Translation of one ATA pass-through record: the ATA PASS-THROUGH(16) command
// block, the 128-byte SCSI pass-through request that carries it, and the reading of the
// answer (sense data, the ATA Status Return descriptor, the verdict). Pure functions over
// the wire records, shared by the command objects and the request layer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/wire/Ata.h"
#include "platform/wire/Scsi.h"

namespace flox::sat {

enum class Direction { None, In, Out };

// Taken from AtaFlags alone: data in wins over data out.
Direction DirectionOf(const platform::wire::AtaPassThroughDirect& record);

// ATA PASS-THROUGH (16) for the registers of the record; CK_COND is always set so that the
// device's registers come back in the sense data.
std::array<std::uint8_t, 16> BuildAtaPassThrough16(const platform::wire::AtaPassThroughDirect& record);

// The SCSI pass-through request with its 64-byte sense area; the data buffer is the
// record's own.
platform::wire::ScsiPassThroughDirectWithSense BuildSatRequest(
    const platform::wire::AtaPassThroughDirect& record);

inline constexpr std::uint8_t kAtaStatusReturnCode = 0x09;
inline constexpr std::size_t kAtaStatusReturnSize = 14;

struct SenseData {
  bool valid = false;
  std::uint8_t responseCode = 0;
  std::uint8_t senseKey = 0;
  std::uint8_t additionalSenseCode = 0;
  std::uint8_t qualifier = 0;
  // The ATA Status Return descriptor, when descriptor sense carried a whole one.
  bool hasAtaStatusReturn = false;
  std::array<std::uint8_t, kAtaStatusReturnSize> ataStatusReturn {};
};

// Reads sense data of which the device returned returnedLength bytes into area. Nothing
// past the area or past the returned length is read, whatever the lengths inside claim.
SenseData ParseSense(std::span<const std::uint8_t> area, std::size_t returnedLength);

// Puts the registers of an ATA Status Return descriptor into the record's task files.
void CopyAtaStatusReturn(const std::array<std::uint8_t, kAtaStatusReturnSize>& descriptor,
                         platform::wire::AtaPassThroughDirect& record);

// Judges a SAT request that the storage stack completed: returns CMD_OK, CMD_ERR_SENSE or
// CMD_ERR_DEVICE, and leaves the device's registers in the record. When no ATA Status
// Return descriptor came back, the task file still holds the command as it was sent, so
// the verdict rests on SCSI status and sense alone and the status byte is set to
// DRDY|DSC for a command the drive completed.
std::int32_t JudgeSatAnswer(const platform::wire::ScsiPassThroughDirectWithSense& request,
                            platform::wire::AtaPassThroughDirect& record);

}  // namespace flox::sat
