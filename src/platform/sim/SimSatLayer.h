#pragma once
// The SCSI/ATA Translation layer in front of a simulated drive: it takes SCSI command
// blocks and answers ATA PASS-THROUGH(16) as a real SAT layer does, with CHECK CONDITION
// and descriptor-format sense carrying an ATA Status Return descriptor where the
// translation standard asks for one. Every other command is refused as ILLEGAL REQUEST.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sim/SimSataDrive.h"

namespace flox::platform::sim {

inline constexpr std::uint8_t kAscInvalidOpcode = 0x20;
inline constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;

struct ScsiReply {
  bool hung = false;  // the drive never answered
  std::uint8_t scsiStatus = 0;
  std::vector<std::uint8_t> sense;  // descriptor format; empty with GOOD status
};

// Runs one command block. dataIn is the SCSI_PASS_THROUGH_DIRECT direction
// (0 out, 1 in, 2 unspecified) and data the host's buffer. drive is null when the device
// does not carry ATA PASS-THROUGH. timeoutSeconds: how long the host waits (0: without
// limit).
ScsiReply RunScsiCommand(SimSataDrive* drive, std::span<const std::uint8_t> cdb, std::uint8_t dataIn,
                         std::span<std::uint8_t> data, std::uint32_t timeoutSeconds = 0);

}  // namespace flox::platform::sim
