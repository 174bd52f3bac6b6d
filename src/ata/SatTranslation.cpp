#include "ata/SatTranslation.h"

#include <cstring>
#include <span>

#include "ata/CommandErrors.h"
#include "ata/DeviceStatus.h"

namespace flox::sat {
namespace {

using platform::wire::AtaPassThroughDirect;
using platform::wire::ScsiPassThroughDirectWithSense;

// The registers always come back, for commands with data too. EXTEND stays 0: the 48-bit
// commands the program sends (READ and WRITE LOG EXT of one page) keep every register
// they use in the low halves.
constexpr CdbOptions kScsiPassThroughRoute {.checkConditionWithData = true, .extendFor48Bit = false};

constexpr std::uint32_t kSptdLength = sizeof(wire::ScsiPassThroughDirect);
constexpr std::uint8_t kSenseAreaSize = sizeof(ScsiPassThroughDirectWithSense::Sense);
constexpr std::uint32_t kSenseOffset = offsetof(ScsiPassThroughDirectWithSense, Sense);

}  // namespace

Direction DirectionOf(const AtaPassThroughDirect& record) {
  if ((record.AtaFlags & wire::kAtaFlagsDataIn) != 0) return Direction::In;
  if ((record.AtaFlags & wire::kAtaFlagsDataOut) != 0) return Direction::Out;
  return Direction::None;
}

std::array<std::uint8_t, 16> BuildAtaPassThrough16(const AtaPassThroughDirect& record) {
  return BuildAtaPassThrough16(record, {DirectionOf(record), record.DataTransferLength != 0}, kScsiPassThroughRoute);
}

ScsiPassThroughDirectWithSense BuildSatRequest(const AtaPassThroughDirect& record) {
  ScsiPassThroughDirectWithSense request {};
  wire::ScsiPassThroughDirect& sptd = request.Sptd;
  const Direction direction = DirectionOf(record);

  sptd.Length = kSptdLength;
  sptd.CdbLength = 16;
  sptd.SenseInfoLength = kSenseAreaSize;
  if (record.DataTransferLength == 0 || direction == Direction::None) {
    sptd.DataIn = wire::kScsiIoctlDataUnspecified;
  } else {
    sptd.DataIn = direction == Direction::In ? wire::kScsiIoctlDataIn : wire::kScsiIoctlDataOut;
    sptd.DataTransferLength = record.DataTransferLength;
    sptd.DataBuffer = record.DataBuffer;
  }
  sptd.TimeOutValue = record.TimeOutValue;
  sptd.SenseInfoOffset = kSenseOffset;
  const auto cdb = BuildAtaPassThrough16(record);
  std::memcpy(sptd.Cdb, cdb.data(), cdb.size());
  return request;
}

std::int32_t JudgeSatAnswer(const ScsiPassThroughDirectWithSense& request, AtaPassThroughDirect& record) {
  const SatAnswer answer = ReadSatAnswer(request.Sptd.ScsiStatus, std::span<const std::uint8_t>(request.Sense),
                                         request.Sptd.SenseInfoLength);
  const std::optional<ReturnedRegisters>& registers = answer.sense.registers;
  if (registers) WriteRegisters(*registers, record);

  switch (answer.verdict) {
    case Verdict::SenseError: return CMD_ERR_SENSE;
    case Verdict::NoAnswer:
      // BUSY, RESERVATION CONFLICT, TASK SET FULL, TASK ABORTED or a CHECK CONDITION
      // without sense: the device or the controller turned the request away, which is a
      // device error. It is not CMD_ERR_SENSE: no sense key reports anything, and sense
      // that came along (even an ATA Status Return showing success) is not the drive's
      // answer to this command.
      return CMD_ERR_DEVICE;
    case Verdict::Completed: break;
  }
  if (registers) return JudgeAtaStatus(record.CurrentTaskFile[wire::kTfCommand]);
  // Without registers the status byte is still the command code that was sent.
  record.CurrentTaskFile[wire::kTfCommand] = wire::kAtaStatusGood;
  return CMD_OK;
}

}  // namespace flox::sat
