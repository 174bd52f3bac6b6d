#pragma once
// The SCSI pass-through route of one ATA pass-through record: the ATA PASS-THROUGH(16)
// block this route sends, the 128-byte SCSI pass-through request that carries it, and the
// command error its answer gives. Block, sense and verdict are the one SCSI/ATA
// Translation module's (platform/wire/Sat.h); this file adds the route's choices and the
// command layer's error codes.
#include <array>
#include <cstdint>

#include "platform/wire/Ata.h"
#include "platform/wire/Sat.h"
#include "platform/wire/Scsi.h"

namespace flox::sat {

// Taken from AtaFlags alone: data in wins over data out.
Direction DirectionOf(const platform::wire::AtaPassThroughDirect& record);

// ATA PASS-THROUGH(16) for the registers of the record; CK_COND is always set so that the
// device's registers come back in the sense data.
std::array<std::uint8_t, 16> BuildAtaPassThrough16(const platform::wire::AtaPassThroughDirect& record);

// The SCSI pass-through request with its 64-byte sense area; the data buffer is the
// record's own.
platform::wire::ScsiPassThroughDirectWithSense BuildSatRequest(const platform::wire::AtaPassThroughDirect& record);

// Judges a SAT request that the storage stack completed: returns CMD_OK, CMD_ERR_SENSE or
// CMD_ERR_DEVICE, and leaves the device's registers in the record. When no registers came
// back, the task file still holds the command as it was sent, so the verdict rests on SCSI
// status and sense alone and the status byte is set to DRDY|DSC for a command the drive
// completed.
std::int32_t JudgeSatAnswer(const platform::wire::ScsiPassThroughDirectWithSense& request,
                            platform::wire::AtaPassThroughDirect& record);

}  // namespace flox::sat
