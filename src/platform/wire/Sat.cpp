/*
 * Carries ATA commands over SCSI: it packs an ATA task file into a 16-byte ATA PASS-THROUGH CDB,
 * unpacks such a CDB again, and recovers the drive's result registers from the sense data. On the
 * sending side BuildAtaPassThrough16 takes the protocol from ProtocolFor. On the return side
 * ReadSatAnswer parses the sense through ParseSense, which picks the descriptor or fixed format
 * reader, and then turns status and sense key into a verdict. WriteRegisters puts recovered
 * registers back into the task files of the record. The functions share no state.
 */
#include "platform/wire/Sat.h"

#include <algorithm>

#include "platform/wire/Scsi.h"
#include "platform/wire/VarnexVendor.h"

namespace flox::sat {
namespace {

// Response codes are 7xh, so bits 6:4 must all be set; bit 7 is left out because it does not
// belong to the code.
constexpr std::uint8_t kSenseValidMask = 0x70;
constexpr std::uint8_t kDescriptorSenseDeferred = 0x73;
constexpr std::uint8_t kSenseKeyEqual = 0x0C;

// The caller must pass a whole descriptor, since the bytes up to d[13] are read unchecked. For
// each count and LBA pair the high byte comes first.
ReturnedRegisters FromStatusReturnDescriptor(std::span<const std::uint8_t> d) {
  ReturnedRegisters r;
  r.extend = d[2];
  r.error = d[3];
  r.countHigh = d[4];
  r.count = d[5];
  r.lbaLowHigh = d[6];
  r.lbaLow = d[7];
  r.lbaMidHigh = d[8];
  r.lbaMid = d[9];
  r.lbaHighHigh = d[10];
  r.lbaHigh = d[11];
  r.device = d[12];
  r.status = d[13];
  r.hasLba = true;
  r.hasUpperHalves = true;
  return r;
}

// Descriptors: code, additional length L, L bytes. A descriptor that claims more than the
// sense data hold ends the walk, and so does the first ATA Status Return.
std::optional<ReturnedRegisters> FindStatusReturn(std::span<const std::uint8_t> s) {
  // Byte 7 is the additional length; zero means that no descriptors follow the 8-byte header.
  if (s.size() < 8 || s[7] == 0) return std::nullopt;
  // Clamps the claimed length to what arrived: with s[7] = 14 but 18 bytes returned, end is 18,
  // and a 14-byte descriptor at 8 is refused because it would end at 22.
  const std::size_t end = 8 + std::min<std::size_t>(s[7], s.size() - 8);
  std::size_t at = 8;
  // Both the code and the length byte must lie before end. Each pass advances by at least 2, so a
  // zero length cannot stall the walk.
  while (at + 2 <= end) {
    const std::size_t next = at + 2 + s[at + 1];
    if (next > end) break;
    if (s[at] == kAtaStatusReturnDescriptor) {
      if (next - at < kAtaStatusReturnSize) break;
      return FromStatusReturnDescriptor(s.subspan(at, kAtaStatusReturnSize));
    }
    at = next;
  }
  return std::nullopt;
}

// ERROR, STATUS, DEVICE and COUNT(7:0) from four bytes in a row.
ReturnedRegisters FourRegistersAt(std::span<const std::uint8_t> s, std::size_t at) {
  ReturnedRegisters r;
  r.error = s[at];
  r.status = s[at + 1];
  r.device = s[at + 2];
  r.count = s[at + 3];
  return r;
}

// length: the bytes the additional length covers.
std::optional<ReturnedRegisters> FixedFormatRegisters(std::span<const std::uint8_t> s, std::size_t length) {
  constexpr std::size_t kInformation = 3;
  constexpr std::size_t kOlderKernels = 8;
  // Byte 4 is STATUS in this layout; zero there is taken as no registers, and the older layout is
  // tried next. Comparing with length keeps the four reads inside the covered bytes.
  if (length > kInformation + 3 && s[kInformation + 1] != 0) {
    ReturnedRegisters r = FourRegistersAt(s, kInformation);
    if (length > 11) {  // LBA(23:0) in the COMMAND-SPECIFIC INFORMATION field
      r.hasLba = true;
      r.lbaLow = s[9];
      r.lbaMid = s[10];
      r.lbaHigh = s[11];
    }
    return r;
  }
  // Here the four registers sit at bytes 8 to 11, so STATUS is byte 9. Bytes 9 to 11 are then not
  // LBA, and none is reported.
  if (length > kOlderKernels + 3 && s[kOlderKernels + 1] != 0) return FourRegistersAt(s, kOlderKernels);
  return std::nullopt;
}

}  // namespace

// The direction is tested first, so even the vendor command is non-data when nothing moves. With
// data, only the vendor command uses UDMA; other opcodes go out as PIO.
std::uint8_t ProtocolFor(std::uint8_t command, Direction direction) {
  if (direction == Direction::None) return kProtocolNonData;
  if (command == wire::kVendorCommand) {
    return direction == Direction::In ? kProtocolUdmaDataIn : kProtocolUdmaDataOut;
  }
  return direction == Direction::In ? kProtocolPioDataIn : kProtocolPioDataOut;
}

std::array<std::uint8_t, kAtaPassThrough16Length> BuildAtaPassThrough16(const wire::AtaPassThroughDirect& record,
                                                                        Transfer transfer, CdbOptions options) {
  // A direction without a length does not count as moving data: the length field stays clear and
  // the check condition is requested, though the protocol still follows the direction.
  const bool movesData = transfer.direction != Direction::None && transfer.hasLength;
  std::uint8_t flags = 0;
  // Without this flag a successful command need not return sense data, and the registers travel
  // there. Commands without data have no other result, so they set it regardless of the option.
  if (options.checkConditionWithData || !movesData) flags |= kCheckCondition;
  if (transfer.direction != Direction::Out) flags |= kTransferFromDevice;
  if (transfer.hasLength) flags |= kByteBlock;
  if (movesData) flags |= kLengthInCount;

  const std::uint8_t* previous = record.PreviousTaskFile;
  const std::uint8_t* current = record.CurrentTaskFile;
  // Needs both the caller's option and the record's 48-bit flag. The previous task file is copied
  // into the CDB either way; only this bit marks its bytes as meaningful.
  const bool extend = options.extendFor48Bit && (record.AtaFlags & wire::kAtaFlags48BitCommand) != 0;
  const auto protocol = static_cast<std::uint8_t>(ProtocolFor(current[wire::kTfCommand], transfer.direction) << 1 |
                                                  (extend ? kExtend : 0));
  return {kAtaPassThrough16,
          protocol,
          flags,
          previous[wire::kTfFeatures],
          current[wire::kTfFeatures],
          previous[wire::kTfCount],
          current[wire::kTfCount],
          previous[wire::kTfLbaLow],
          current[wire::kTfLbaLow],
          previous[wire::kTfLbaMid],
          current[wire::kTfLbaMid],
          previous[wire::kTfLbaHigh],
          current[wire::kTfLbaHigh],
          current[wire::kTfDevice],
          current[wire::kTfCommand],
          0};
}

// Reverses the CDB layout of BuildAtaPassThrough16; a wrong length or opcode gives no fields.
std::optional<AtaPassThrough16Fields> ReadAtaPassThrough16(std::span<const std::uint8_t> cdb) {
  if (cdb.size() != kAtaPassThrough16Length || cdb[0] != kAtaPassThrough16) return std::nullopt;
  AtaPassThrough16Fields f;
  f.protocol = (cdb[1] >> 1) & 0x0F;
  f.extend = (cdb[1] & kExtend) != 0;
  f.multipleCount = cdb[1] >> 5;
  f.checkCondition = (cdb[2] & kCheckCondition) != 0;
  f.fromDevice = (cdb[2] & kTransferFromDevice) != 0;
  f.lengthInBlocks = (cdb[2] & kByteBlock) != 0;
  f.lengthField = cdb[2] & kLengthFieldMask;
  // The high byte counts only with the extend bit: cdb[3] = 01h and cdb[4] = 02h give 258 units
  // with it, 2 without.
  if (f.lengthField == kLengthInFeatures) f.lengthUnits = cdb[4] | (f.extend ? cdb[3] << 8 : 0);
  if (f.lengthField == kLengthInCount) f.lengthUnits = cdb[6] | (f.extend ? cdb[5] << 8 : 0);

  f.previousTaskFile[wire::kTfFeatures] = cdb[3];
  f.currentTaskFile[wire::kTfFeatures] = cdb[4];
  f.previousTaskFile[wire::kTfCount] = cdb[5];
  f.currentTaskFile[wire::kTfCount] = cdb[6];
  f.previousTaskFile[wire::kTfLbaLow] = cdb[7];
  f.currentTaskFile[wire::kTfLbaLow] = cdb[8];
  f.previousTaskFile[wire::kTfLbaMid] = cdb[9];
  f.currentTaskFile[wire::kTfLbaMid] = cdb[10];
  f.previousTaskFile[wire::kTfLbaHigh] = cdb[11];
  f.currentTaskFile[wire::kTfLbaHigh] = cdb[12];
  f.currentTaskFile[wire::kTfDevice] = cdb[13];
  f.currentTaskFile[wire::kTfCommand] = cdb[14];
  return f;
}

// A requested check condition reports success through the sense key, so these keys must not be
// read as failure.
bool IsHarmlessSenseKey(std::uint8_t key) {
  return key == wire::kSenseKeyNoSense || key == wire::kSenseKeyRecoveredError || key == kSenseKeyEqual;
}

// Reads only bytes that were both returned and fit the area; fields beyond them keep their
// defaults.
SenseData ParseSense(std::span<const std::uint8_t> area, std::size_t returnedLength) {
  const std::span<const std::uint8_t> s = area.first(std::min(returnedLength, area.size()));
  const std::size_t n = s.size();
  SenseData sense;
  if (n == 0 || (s[0] & kSenseValidMask) != kSenseValidMask) return sense;

  sense.valid = true;
  sense.responseCode = s[0] & 0x7F;
  if (sense.responseCode >= kDescriptorSenseCurrent) {
    if (n > 1) sense.senseKey = s[1] & 0x0F;
    if (n > 2) sense.additionalSenseCode = s[2];
    if (n > 3) sense.qualifier = s[3];
    // Codes 74h to 7Fh still yield key and qualifiers, but their descriptors are not searched.
    if (sense.responseCode <= kDescriptorSenseDeferred) sense.registers = FindStatusReturn(s);
    return sense;
  }

  if (n > 2) sense.senseKey = s[2] & 0x0F;
  // Additional length counts from byte 8: s[7] = 10 in a 32-byte area covers 18 bytes, so stale
  // bytes behind them are ignored.
  const std::size_t covered = n > 7 ? std::min<std::size_t>(n, s[7] + 8u) : n;
  if (covered > 12) sense.additionalSenseCode = s[12];
  if (covered > 13) sense.qualifier = s[13];
  sense.registers = FixedFormatRegisters(s, covered);
  return sense;
}

// ATA returns ERROR in the features slot and STATUS in the command slot. Registers that were not
// reported keep the values that were sent.
void WriteRegisters(const ReturnedRegisters& r, wire::AtaPassThroughDirect& record) {
  std::uint8_t* current = record.CurrentTaskFile;
  current[wire::kTfFeatures] = r.error;
  current[wire::kTfCount] = r.count;
  current[wire::kTfDevice] = r.device;
  current[wire::kTfCommand] = r.status;
  if (r.hasLba) {
    current[wire::kTfLbaLow] = r.lbaLow;
    current[wire::kTfLbaMid] = r.lbaMid;
    current[wire::kTfLbaHigh] = r.lbaHigh;
  }
  if (r.hasUpperHalves) {
    std::uint8_t* previous = record.PreviousTaskFile;
    previous[wire::kTfFeatures] = r.extend;
    previous[wire::kTfCount] = r.countHigh;
    previous[wire::kTfLbaLow] = r.lbaLowHigh;
    previous[wire::kTfLbaMid] = r.lbaMidHigh;
    previous[wire::kTfLbaHigh] = r.lbaHighHigh;
  }
}

// Builds descriptor sense that FindStatusReturn can read back; the byte order must match
// FromStatusReturnDescriptor. The descriptor's own length excludes its two leading bytes.
std::array<std::uint8_t, 8 + kAtaStatusReturnSize> StatusReturnSense(std::uint8_t key, std::uint8_t asc,
                                                                     std::uint8_t ascq, const ReturnedRegisters& r) {
  return {kDescriptorSenseCurrent,
          key,
          asc,
          ascq,
          0,
          0,
          0,
          kAtaStatusReturnSize,
          kAtaStatusReturnDescriptor,
          kAtaStatusReturnSize - 2,
          r.extend,
          r.error,
          r.countHigh,
          r.count,
          r.lbaLowHigh,
          r.lbaLow,
          r.lbaMidHigh,
          r.lbaMid,
          r.lbaHighHigh,
          r.lbaHigh,
          r.device,
          r.status};
}

// The verdict rests on SCSI status and sense key alone; ATA errors in the registers are left to
// the caller.
SatAnswer ReadSatAnswer(std::uint8_t scsiStatus, std::span<const std::uint8_t> senseArea, std::size_t senseLength) {
  SatAnswer answer;
  answer.sense = ParseSense(senseArea, senseLength);
  const std::uint8_t status = scsiStatus & wire::kScsiStatusMask;
  if (status == wire::kScsiStatusGood) {
    answer.verdict = Verdict::Completed;
  } else if (status == wire::kScsiStatusCheckCondition && answer.sense.valid) {
    answer.verdict = IsHarmlessSenseKey(answer.sense.senseKey) ? Verdict::Completed : Verdict::SenseError;
  } else {
    answer.verdict = Verdict::NoAnswer;
    // Registers are dropped so that leftover sense bytes cannot pass for a drive's reply.
    answer.sense.registers.reset();
  }
  return answer;
}

}  // namespace flox::sat
