#include "platform/sim/SimSatLayer.h"

#include <optional>

#include "platform/wire/Ata.h"
#include "platform/wire/Scsi.h"

namespace flox::platform::sim {
namespace {

constexpr std::size_t kAtaPassThrough16Length = 16;
constexpr std::uint8_t kDescriptorSense = 0x72;
constexpr std::uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr std::uint8_t kAtaStatusReturnLength = 0x0C;  // bytes after the first two

// PROTOCOL field values the layer carries.
enum Protocol : std::uint8_t {
  kNonData = 3,
  kPioDataIn = 4,
  kPioDataOut = 5,
  kDma = 6,
  kUdmaDataIn = 10,
  kUdmaDataOut = 11,
};

// Byte 2 of the block.
constexpr std::uint8_t kCkCond = 0x20;
constexpr std::uint8_t kTDir = 0x08;  // from the device
constexpr std::uint8_t kBytBlok = 0x04;
constexpr std::uint8_t kTLengthMask = 0x03;
constexpr std::uint8_t kTLengthInFeatures = 1;
constexpr std::uint8_t kTLengthInCount = 2;

ScsiReply IllegalRequest(std::uint8_t asc) {
  return {false, wire::kScsiStatusCheckCondition, {kDescriptorSense, wire::kSenseKeyIllegalRequest, asc, 0, 0, 0, 0, 0}};
}

ScsiReply AtaStatusReturn(std::uint8_t key, std::uint8_t ascq, bool extend, const AtaReply& r) {
  return {false,
          wire::kScsiStatusCheckCondition,
          {kDescriptorSense, key, 0x00, ascq, 0, 0, 0, 2 + kAtaStatusReturnLength,
           kAtaStatusReturnDescriptor, kAtaStatusReturnLength, static_cast<std::uint8_t>(extend ? 1 : 0),
           r.error, r.previousCount, r.count, r.previousLbaLow, r.lbaLow, r.previousLbaMid, r.lbaMid,
           r.previousLbaHigh, r.lbaHigh, r.device, r.status}};
}

// The ATA command a well-formed block describes, or nothing for a malformed one: the
// protocol, the direction bit and the transfer length must agree with each other and with
// the data phase the host set up.
std::optional<AtaCommand> Translate(std::span<const std::uint8_t> cdb, std::uint8_t dataIn,
                                    std::span<std::uint8_t> data) {
  if (cdb.size() != kAtaPassThrough16Length) return std::nullopt;
  const bool extend = (cdb[1] & 0x01) != 0;
  const std::uint8_t protocol = (cdb[1] >> 1) & 0x0F;
  const std::uint8_t multipleCount = cdb[1] >> 5;
  const std::uint8_t tLength = cdb[2] & kTLengthMask;
  const bool fromDevice = (cdb[2] & kTDir) != 0;
  if (multipleCount != 0) return std::nullopt;

  DataDirection direction = DataDirection::None;
  switch (protocol) {
    case kNonData: break;
    case kPioDataIn: case kUdmaDataIn: direction = DataDirection::In; break;
    case kPioDataOut: case kUdmaDataOut: direction = DataDirection::Out; break;
    case kDma: direction = fromDevice ? DataDirection::In : DataDirection::Out; break;
    default: return std::nullopt;
  }
  if ((direction == DataDirection::None) != (tLength == 0)) return std::nullopt;
  if (direction == DataDirection::In && !fromDevice) return std::nullopt;
  if (direction == DataDirection::Out && fromDevice) return std::nullopt;

  std::size_t expected = 0;
  if (direction != DataDirection::None) {
    std::uint32_t units = 0;
    if (tLength == kTLengthInFeatures) {
      units = cdb[4] | (extend ? cdb[3] << 8 : 0);
    } else if (tLength == kTLengthInCount) {
      units = cdb[6] | (extend ? cdb[5] << 8 : 0);
    } else {
      return std::nullopt;  // length in the STPSIU field: not carried
    }
    expected = std::size_t{units} * ((cdb[2] & kBytBlok) != 0 ? 512 : 1);
    if (expected == 0) return std::nullopt;
    const std::uint8_t wanted = direction == DataDirection::In ? wire::kScsiIoctlDataIn : wire::kScsiIoctlDataOut;
    if (dataIn != wanted) return std::nullopt;
  }
  if (data.size() != expected) return std::nullopt;

  AtaCommand command;
  AtaRegisters& r = command.registers;
  r.features = cdb[4];
  r.count = cdb[6];
  r.lbaLow = cdb[8];
  r.lbaMid = cdb[10];
  r.lbaHigh = cdb[12];
  r.device = cdb[13];
  r.command = cdb[14];
  if (extend) {
    r.previousFeatures = cdb[3];
    r.previousCount = cdb[5];
    r.previousLbaLow = cdb[7];
    r.previousLbaMid = cdb[9];
    r.previousLbaHigh = cdb[11];
  }
  command.direction = direction;
  command.data = direction == DataDirection::None ? std::span<std::uint8_t>() : data;
  return command;
}

}  // namespace

ScsiReply RunScsiCommand(SimSataDrive* drive, std::span<const std::uint8_t> cdb, std::uint8_t dataIn,
                         std::span<std::uint8_t> data) {
  if (drive == nullptr || cdb.empty() || cdb[0] != wire::kScsiOpAtaPassThrough16) {
    return IllegalRequest(kAscInvalidOpcode);
  }
  const std::optional<AtaCommand> command = Translate(cdb, dataIn, data);
  if (!command) return IllegalRequest(kAscInvalidFieldInCdb);

  const AtaReply reply = drive->Execute(AtaRoute::ScsiSat, *command);
  if (reply.hung) return {true, 0, {}};
  const bool extend = (cdb[1] & 0x01) != 0;
  if (reply.failed()) return AtaStatusReturn(wire::kSenseKeyAbortedCommand, 0x00, extend, reply);
  if ((cdb[2] & kCkCond) != 0) {
    return AtaStatusReturn(wire::kSenseKeyRecoveredError, kAscqAtaPassThroughInformation, extend, reply);
  }
  return {false, wire::kScsiStatusGood, {}};
}

}  // namespace flox::platform::sim
