#include "ata/SatTranslation.h"

#include <algorithm>
#include <cstring>

#include "ata/CommandErrors.h"
#include "ata/DeviceStatus.h"

namespace flox::sat {
namespace {

using platform::wire::AtaPassThroughDirect;
using platform::wire::ScsiPassThroughDirectWithSense;
namespace wire = platform::wire;


// PROTOCOL field values (byte 1 holds PROTOCOL << 1).
constexpr std::uint8_t kProtocolNonData = 3;
constexpr std::uint8_t kProtocolPioDataIn = 4;
constexpr std::uint8_t kProtocolPioDataOut = 5;
constexpr std::uint8_t kProtocolUdmaDataIn = 10;
constexpr std::uint8_t kProtocolUdmaDataOut = 11;

// Byte 2 bits.
constexpr std::uint8_t kCheckCondition = 0x20;   // CK_COND: return the registers as sense
constexpr std::uint8_t kTransferFromDevice = 0x08;  // T_DIR
constexpr std::uint8_t kByteBlock = 0x04;         // BYT_BLOK: the length counts blocks
constexpr std::uint8_t kLengthInCount = 0x02;     // T_LENGTH = 2: the length is in the count field

// The vendor-unique exchange on command FFh moves its data by DMA.
constexpr std::uint8_t kVendorUniqueCommand = 0xFF;

constexpr std::uint32_t kSptdLength = sizeof(wire::ScsiPassThroughDirect);
constexpr std::uint8_t kSenseAreaSize = sizeof(ScsiPassThroughDirectWithSense::Sense);
constexpr std::uint32_t kSenseOffset = offsetof(ScsiPassThroughDirectWithSense, Sense);

constexpr std::uint8_t kSenseValidMask = 0x70;
constexpr std::uint8_t kDescriptorCurrent = 0x72;
constexpr std::uint8_t kDescriptorDeferred = 0x73;

// Sense keys that do not fail a command: NO SENSE, RECOVERED ERROR and 0Ch.
bool IsHarmlessSenseKey(std::uint8_t key) { return key == 0x00 || key == 0x01 || key == 0x0C; }

constexpr std::uint8_t kAtaStatusDsc = 0x10;
constexpr std::uint8_t kStatusCompleted = wire::kAtaStatusDrdy | kAtaStatusDsc;

std::uint8_t ProtocolOf(std::uint8_t command, Direction direction) {
  if (direction == Direction::None) return kProtocolNonData;
  if (command == kVendorUniqueCommand) {
    return direction == Direction::In ? kProtocolUdmaDataIn : kProtocolUdmaDataOut;
  }
  return direction == Direction::In ? kProtocolPioDataIn : kProtocolPioDataOut;
}

}  // namespace

Direction DirectionOf(const AtaPassThroughDirect& record) {
  if ((record.AtaFlags & wire::kAtaFlagsDataIn) != 0) return Direction::In;
  if ((record.AtaFlags & wire::kAtaFlagsDataOut) != 0) return Direction::Out;
  return Direction::None;
}

std::array<std::uint8_t, 16> BuildAtaPassThrough16(const AtaPassThroughDirect& record) {
  const Direction direction = DirectionOf(record);
  const bool hasLength = record.DataTransferLength != 0;

  std::uint8_t flags = kCheckCondition;
  if (direction != Direction::Out) flags |= kTransferFromDevice;
  if (hasLength) flags |= kByteBlock;
  if (hasLength && direction != Direction::None) flags |= kLengthInCount;

  const auto protocol =
      static_cast<std::uint8_t>(ProtocolOf(record.CurrentTaskFile[wire::kTfCommand], direction) << 1);
  return wire::AtaPassThrough16Cdb(protocol, flags, record);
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

SenseData ParseSense(std::span<const std::uint8_t> area, std::size_t returnedLength) {
  const std::size_t n = std::min(returnedLength, area.size());
  SenseData sense;
  if (n == 0 || (area[0] & kSenseValidMask) != kSenseValidMask) return sense;

  sense.valid = true;
  sense.responseCode = area[0] & 0x7F;
  const bool descriptorFormat =
      sense.responseCode == kDescriptorCurrent || sense.responseCode == kDescriptorDeferred;

  if (descriptorFormat) {
    if (n > 1) sense.senseKey = area[1] & 0x0F;
    if (n > 2) sense.additionalSenseCode = area[2];
    if (n > 3) sense.qualifier = area[3];
  } else {
    if (n > 2) sense.senseKey = area[2] & 0x0F;
    if (n > 7) {
      const std::size_t m = std::min<std::size_t>(n, area[7] + 8u);
      if (m > 12) sense.additionalSenseCode = area[12];
      if (m > 13) sense.qualifier = area[13];
    }
  }

  if (!descriptorFormat || n < 8 || area[7] == 0) return sense;

  // Descriptors: code, additional length L, L bytes. A descriptor that claims more than
  // the sense data hold ends the walk.
  const std::size_t end = 8 + std::min<std::size_t>(area[7], n - 8);
  std::size_t at = 8;
  while (at + 2 <= end) {
    const std::uint8_t code = area[at];
    const std::size_t next = at + 2 + area[at + 1];
    if (next > end) break;
    if (code == kAtaStatusReturnCode) {
      if (next - at >= kAtaStatusReturnSize) {
        std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(at), kAtaStatusReturnSize,
                    sense.ataStatusReturn.begin());
        sense.hasAtaStatusReturn = true;
      }
      break;
    }
    at = next;
  }
  return sense;
}

void CopyAtaStatusReturn(const std::array<std::uint8_t, kAtaStatusReturnSize>& descriptor,
                         AtaPassThroughDirect& record) {
  std::uint8_t* previous = record.PreviousTaskFile;
  std::uint8_t* current = record.CurrentTaskFile;
  current[wire::kTfFeatures] = descriptor[3];  // error
  current[wire::kTfCount] = descriptor[5];
  current[wire::kTfLbaLow] = descriptor[7];
  current[wire::kTfLbaMid] = descriptor[9];
  current[wire::kTfLbaHigh] = descriptor[11];
  current[wire::kTfDevice] = descriptor[12];
  current[wire::kTfCommand] = descriptor[13];  // status
  previous[wire::kTfFeatures] = descriptor[2];  // the EXTEND byte
  previous[wire::kTfCount] = descriptor[4];
  previous[wire::kTfLbaLow] = descriptor[6];
  previous[wire::kTfLbaMid] = descriptor[8];
  previous[wire::kTfLbaHigh] = descriptor[10];
}

std::int32_t JudgeSatAnswer(const ScsiPassThroughDirectWithSense& request,
                            AtaPassThroughDirect& record) {
  const std::span<const std::uint8_t> area(request.Sense);
  const std::size_t n = std::min<std::size_t>(request.Sptd.SenseInfoLength, area.size());
  const SenseData sense = ParseSense(area, n);
  if (sense.hasAtaStatusReturn) CopyAtaStatusReturn(sense.ataStatusReturn, record);

  const std::uint8_t scsiStatus = request.Sptd.ScsiStatus;
  std::uint8_t verdictKey = 0;
  if (sense.valid && scsiStatus == wire::kScsiStatusCheckCondition) {
    const std::size_t keyByte = sense.responseCode >= kDescriptorCurrent ? 1 : 2;
    if (keyByte < n) verdictKey = area[keyByte] & 0x0F;
  }
  if (sense.valid && !IsHarmlessSenseKey(verdictKey)) return CMD_ERR_SENSE;

  std::uint8_t& status = record.CurrentTaskFile[wire::kTfCommand];
  if (sense.hasAtaStatusReturn) {
    return JudgeAtaStatus(status);
  }
  // Without the descriptor the status byte is still the command code that was sent.
  const bool completed = scsiStatus == wire::kScsiStatusGood ||
                         (scsiStatus == wire::kScsiStatusCheckCondition && sense.valid);
  if (!completed) return CMD_ERR_DEVICE;
  status = kStatusCompleted;
  return CMD_OK;
}

}  // namespace flox::sat
