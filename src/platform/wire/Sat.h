#pragma once
// ATA PASS-THROUGH(16) of the SCSI/ATA Translation, once for every route that carries ATA
// commands inside SCSI command blocks: the SCSI pass-through of the command layer, the
// Linux kernel's SG_IO and the simulated translation layer. It holds the PROTOCOL values,
// the command block built from the registers of an ATA record (and read back by the
// simulator), the sense data in both formats with the registers the drive returned, and
// the verdict on an answer, so that a drive's answer means the same whichever route
// carried it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/wire/Ata.h"

namespace flox::sat {

namespace wire = platform::wire;

inline constexpr std::uint8_t kAtaPassThrough16 = 0x85;
inline constexpr std::size_t kAtaPassThrough16Length = 16;

// PROTOCOL field values (byte 1, bits 4:1).
enum Protocol : std::uint8_t {
  kProtocolNonData = 3,
  kProtocolPioDataIn = 4,
  kProtocolPioDataOut = 5,
  kProtocolDma = 6,
  kProtocolUdmaDataIn = 10,
  kProtocolUdmaDataOut = 11,
};

// Byte 1 besides PROTOCOL.
inline constexpr std::uint8_t kExtend = 0x01;  // the upper register halves are valid
// Byte 2.
inline constexpr std::uint8_t kCheckCondition = 0x20;      // CK_COND: return the registers as sense
inline constexpr std::uint8_t kTransferFromDevice = 0x08;  // T_DIR
inline constexpr std::uint8_t kByteBlock = 0x04;           // BYT_BLOK: the length counts 512-byte blocks
inline constexpr std::uint8_t kLengthFieldMask = 0x03;     // T_LENGTH: where the length is
inline constexpr std::uint8_t kLengthInFeatures = 1;
inline constexpr std::uint8_t kLengthInCount = 2;

enum class Direction { None, In, Out };

// The protocol a command travels with. Command FFh is the maker's vendor-unique exchange,
// which the drive runs as DMA; every other command that moves data is PIO.
std::uint8_t ProtocolFor(std::uint8_t command, Direction direction);

// What a route reads out of its ATA record: the direction of the data, and whether a
// length goes with it (the count register carries the length itself, in blocks).
struct Transfer {
  Direction direction = Direction::None;
  bool hasLength = false;
};

// The bits in which routes differ.
struct CdbOptions {
  // CK_COND also for a command that moves data (for one without data it is always set:
  // its registers are its answer).
  bool checkConditionWithData = true;
  // EXTEND for a record marked as a 48-bit command.
  bool extendFor48Bit = false;
};

// The command block for the registers of record. Byte 2: CK_COND as the options say,
// T_DIR unless data goes out, BYT_BLOK with a length, T_LENGTH = count field with a length
// and a direction.
std::array<std::uint8_t, kAtaPassThrough16Length> BuildAtaPassThrough16(const wire::AtaPassThroughDirect& record,
                                                                        Transfer transfer, CdbOptions options);

// A received command block, field by field; the task files use the places of the ATA
// record (wire::kTf*), previous holding the upper halves.
struct AtaPassThrough16Fields {
  std::uint8_t protocol = 0;
  bool extend = false;
  std::uint8_t multipleCount = 0;
  bool checkCondition = false;
  bool fromDevice = false;
  bool lengthInBlocks = false;
  std::uint8_t lengthField = 0;  // T_LENGTH
  // The transfer length in units (blocks with BYT_BLOK, else bytes) from the field
  // T_LENGTH names; 0 when T_LENGTH is 0 or names the STPSIU field.
  std::uint32_t lengthUnits = 0;
  std::array<std::uint8_t, 8> previousTaskFile {};
  std::array<std::uint8_t, 8> currentTaskFile {};
};

// Nothing unless cdb is a 16-byte ATA PASS-THROUGH block.
std::optional<AtaPassThrough16Fields> ReadAtaPassThrough16(std::span<const std::uint8_t> cdb);

// --- the answer --------------------------------------------------------------------------

// Sense keys that do not fail a command: NO SENSE, RECOVERED ERROR and 0Ch.
bool IsHarmlessSenseKey(std::uint8_t key);

inline constexpr std::uint8_t kDescriptorSenseCurrent = 0x72;
inline constexpr std::uint8_t kAtaStatusReturnDescriptor = 0x09;
inline constexpr std::size_t kAtaStatusReturnSize = 14;               // code, additional length 0Ch, 12 bytes
inline constexpr std::uint8_t kAscqAtaPassThroughInformation = 0x1D;  // with ASC 00h

// The registers a drive returned.
struct ReturnedRegisters {
  std::uint8_t error = 0;
  std::uint8_t status = 0;
  std::uint8_t device = 0;
  std::uint8_t count = 0;  // (7:0)
  bool hasLba = false;     // LBA(23:0) came back
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  // The ATA Status Return descriptor also carries its EXTEND byte and the upper halves.
  bool hasUpperHalves = false;
  std::uint8_t extend = 0;
  std::uint8_t countHigh = 0;    // count (15:8)
  std::uint8_t lbaLowHigh = 0;   // LBA (31:24)
  std::uint8_t lbaMidHigh = 0;   // LBA (39:32)
  std::uint8_t lbaHighHigh = 0;  // LBA (47:40)
};

// Sense data as one of the two formats carries it.
//
// The registers come in one of three places: the ATA Status Return descriptor (code 09h)
// of descriptor-format sense; the INFORMATION field of fixed-format sense (ERROR, STATUS,
// DEVICE, COUNT(7:0) at bytes 3-6, LBA(23:0) at 9-11), where the translation standard and
// newer Linux kernels put them; or bytes 8-11 (ERROR, STATUS, DEVICE, COUNT(7:0)), where
// older kernels (6.1 among them) put them. A completed ATA command always reports a status
// with some bit set, so the first fixed place whose status byte is not 0 is taken.
struct SenseData {
  bool valid = false;  // response code 70h-7Fh
  std::uint8_t responseCode = 0;
  std::uint8_t senseKey = 0;
  std::uint8_t additionalSenseCode = 0;
  std::uint8_t qualifier = 0;
  std::optional<ReturnedRegisters> registers;
};

// Reads sense data of which returnedLength bytes were returned into area. Nothing past the
// area or past the returned length is read, whatever the lengths inside claim. Response
// codes from 72h up keep key and codes in bytes 1-3 (as descriptor sense does), 70h and
// 71h in bytes 2, 12 and 13.
SenseData ParseSense(std::span<const std::uint8_t> area, std::size_t returnedLength);

// Puts the returned registers into the record's task files: error into the features
// place, status into the command place, the upper halves (and the EXTEND byte into the
// previous features place) when the descriptor carried them.
void WriteRegisters(const ReturnedRegisters& registers, wire::AtaPassThroughDirect& record);

// Descriptor-format sense with an ATA Status Return descriptor, as a translation layer
// answers with it.
std::array<std::uint8_t, 8 + kAtaStatusReturnSize> StatusReturnSense(std::uint8_t key, std::uint8_t asc,
                                                                     std::uint8_t ascq,
                                                                     const ReturnedRegisters& registers);

// The verdict on an answer, judged by its SCSI status first: only GOOD and CHECK
// CONDITION carry the drive's answer.
enum class Verdict {
  // GOOD, or CHECK CONDITION whose sense key does not fail the command. The drive ran the
  // command; the registers, when they came back, tell how it ended it.
  Completed,
  // CHECK CONDITION whose sense key fails the command. Registers that came back with it
  // are the drive's; whether they account for the failure is for the route to judge.
  SenseError,
  // Any other SCSI status (BUSY, RESERVATION CONFLICT, TASK SET FULL, TASK ABORTED, ...),
  // or CHECK CONDITION without readable sense: no answer of the drive came back, and
  // sense that came along says nothing about the command.
  NoAnswer,
};

struct SatAnswer {
  Verdict verdict = Verdict::NoAnswer;
  SenseData sense;  // without registers for NoAnswer
};

SatAnswer ReadSatAnswer(std::uint8_t scsiStatus, std::span<const std::uint8_t> senseArea, std::size_t senseLength);

}  // namespace flox::sat
