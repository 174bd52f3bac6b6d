/*
 * A SCSI ATA PASS-THROUGH (16) block is unpacked into an ATA command, run on the simulated drive,
 * and the outcome is expressed as SCSI status and sense data. RunScsiCommand leads the way:
 * Translate checks the block and builds the command, the drive executes it, and the reply
 * registers are packed into sense data when the command failed or the host asked for them.
 * Malformed blocks are refused before the drive sees them. Nothing is remembered between commands.
 */
#include "platform/sim/SimSatLayer.h"

#include <array>
#include <optional>

#include "platform/wire/Ata.h"
#include "platform/wire/Sat.h"
#include "platform/wire/Scsi.h"

namespace flox::platform::sim {
namespace {

// The sense is a bare eight-byte descriptor header whose last byte, the additional length, is 0:
// no ATA registers follow, because no ATA command ran.
ScsiReply IllegalRequest(std::uint8_t asc) {
  return {false,
          wire::kScsiStatusCheckCondition,
          {sat::kDescriptorSenseCurrent, wire::kSenseKeyIllegalRequest, asc, 0, 0, 0, 0, 0}};
}

// The status is Check Condition even for a command that succeeded, since sense data is what
// carries the registers; the key tells the two cases apart.
ScsiReply AtaStatusReturn(std::uint8_t key, std::uint8_t ascq, bool extend, const AtaReply& reply) {
  sat::ReturnedRegisters r;
  r.extend = extend ? sat::kExtend : 0;
  r.error = reply.error;
  r.countHigh = reply.previousCount;
  r.count = reply.count;
  r.lbaLowHigh = reply.previousLbaLow;
  r.lbaLow = reply.lbaLow;
  r.lbaMidHigh = reply.previousLbaMid;
  r.lbaMid = reply.lbaMid;
  r.lbaHighHigh = reply.previousLbaHigh;
  r.lbaHigh = reply.lbaHigh;
  r.device = reply.device;
  r.status = reply.status;
  const auto sense = sat::StatusReturnSense(key, 0x00, ascq, r);
  return {false, wire::kScsiStatusCheckCondition, {sense.begin(), sense.end()}};
}

// The ATA command a well-formed block describes, or nothing for a malformed one: the
// protocol, the direction bit and the transfer length must agree with each other and with
// the data phase the host set up.
std::optional<AtaCommand> Translate(std::span<const std::uint8_t> cdb, std::uint8_t dataIn,
                                    std::span<std::uint8_t> data) {
  const std::optional<sat::AtaPassThrough16Fields> block = sat::ReadAtaPassThrough16(cdb);
  if (!block || block->multipleCount != 0) return std::nullopt;

  DataDirection direction = DataDirection::None;
  switch (block->protocol) {
    case sat::kProtocolNonData: break;
    case sat::kProtocolPioDataIn:
    case sat::kProtocolUdmaDataIn: direction = DataDirection::In; break;
    case sat::kProtocolPioDataOut:
    case sat::kProtocolUdmaDataOut: direction = DataDirection::Out; break;
    // Plain DMA does not name a direction, so the direction bit decides; for the other data
    // protocols that bit must agree with the protocol.
    case sat::kProtocolDma: direction = block->fromDevice ? DataDirection::In : DataDirection::Out; break;
    default: return std::nullopt;
  }
  // A length field must be present exactly when data moves.
  if ((direction == DataDirection::None) != (block->lengthField == 0)) return std::nullopt;
  if (direction == DataDirection::In && !block->fromDevice) return std::nullopt;
  if (direction == DataDirection::Out && block->fromDevice) return std::nullopt;

  std::size_t expected = 0;
  if (direction != DataDirection::None) {
    // A length in the STPSIU field is not carried.
    if (block->lengthField != sat::kLengthInFeatures && block->lengthField != sat::kLengthInCount) {
      return std::nullopt;
    }
    // Eight units mean 4096 bytes when counted in blocks and 8 bytes otherwise. Zero is refused
    // because the protocol has promised data.
    expected = std::size_t {block->lengthUnits} * (block->lengthInBlocks ? 512 : 1);
    if (expected == 0) return std::nullopt;
    const std::uint8_t wanted = direction == DataDirection::In ? wire::kScsiIoctlDataIn : wire::kScsiIoctlDataOut;
    if (dataIn != wanted) return std::nullopt;
  }
  // The size must match exactly, neither shorter nor longer; without a data phase the buffer must
  // be empty.
  if (data.size() != expected) return std::nullopt;

  // The upper halves count only with EXTEND.
  constexpr std::array<std::uint8_t, 8> kNoUpperHalves {};
  AtaCommand command;
  command.registers = RegistersOfTaskFiles(block->extend ? block->previousTaskFile.data() : kNoUpperHalves.data(),
                                           block->currentTaskFile.data());
  command.direction = direction;
  // The span refers to the caller's buffer, which must stay valid until the drive has executed the
  // command.
  command.data = direction == DataDirection::None ? std::span<std::uint8_t>() : data;
  return command;
}

}  // namespace

ScsiReply RunScsiCommand(SimSataDrive* drive, std::span<const std::uint8_t> cdb, std::uint8_t dataIn,
                         std::span<std::uint8_t> data, std::uint32_t timeoutSeconds) {
  // A missing drive gets the same answer as an unsupported opcode. The empty test has to precede
  // the look at the first byte.
  if (drive == nullptr || cdb.empty() || cdb[0] != sat::kAtaPassThrough16) {
    return IllegalRequest(kAscInvalidOpcode);
  }
  std::optional<AtaCommand> command = Translate(cdb, dataIn, data);
  if (!command) return IllegalRequest(kAscInvalidFieldInCdb);
  // The time limit comes with the request and not in the command block, so Translate cannot fill
  // it in.
  command->timeoutSeconds = timeoutSeconds;

  const AtaReply reply = drive->Execute(AtaRoute::ScsiSat, *command);
  // A hung command has neither status nor sense to report.
  if (reply.hung) return {true, 0, {}};
  const bool extend = (cdb[1] & sat::kExtend) != 0;
  // A failure returns the registers whether or not the host asked for them.
  if (reply.failed()) return AtaStatusReturn(wire::kSenseKeyAbortedCommand, 0x00, extend, reply);
  // With the check-condition bit set, a successful command also ends in Check Condition. Recovered
  // Error with this qualifier marks it as register information, so a host must look at the sense
  // before calling it a failure.
  if ((cdb[2] & sat::kCheckCondition) != 0) {
    return AtaStatusReturn(wire::kSenseKeyRecoveredError, sat::kAscqAtaPassThroughInformation, extend, reply);
  }
  return {false, wire::kScsiStatusGood, {}};
}

}  // namespace flox::platform::sim
