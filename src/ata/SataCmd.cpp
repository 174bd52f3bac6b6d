/*
 * Assembles an ATA command register by register in one pass-through record and manages the data
 * buffer the record points to. Wide values are split into a current and a previous byte, and a
 * nonzero previous byte marks the command as 48-bit. Order matters: SetAtaFlags belongs before
 * SetSectorCount, which reads the flags to decide on a buffer, and WriteData needs a buffer in
 * place. The buffer is either owned here or borrowed from a caller, and FreeDataBuffer runs before
 * either kind is installed.
 */
#include "ata/SataCmd.h"

#include <cstring>
#include <limits>
#include <new>

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kBlockSize = 512;
constexpr std::uint32_t kDefaultTimeoutSeconds = 10;

// A register setter never writes a zero byte; a high-order byte that is written makes
// the command a 48-bit one.
void SetRegisterPair(wire::AtaPassThroughDirect& record, std::int32_t& is48Bit, std::size_t index, std::uint8_t low,
                     std::uint8_t high) {
  // Because zeros are skipped, a register holding 0x12 keeps it when 0 is set later.
  if (low != 0) record.CurrentTaskFile[index] = low;
  if (high != 0) {
    record.PreviousTaskFile[index] = high;
    is48Bit = 1;
  }
}

std::uint8_t ByteOf(std::uint64_t value, unsigned shift) { return static_cast<std::uint8_t>(value >> shift); }

}  // namespace

CSataCmd::CSataCmd() {
  record_.Length = sizeof(wire::AtaPassThroughDirect);
  record_.TimeOutValue = kDefaultTimeoutSeconds;
  SetDevice(wire::kAtaDeviceLba);
}

CSataCmd::~CSataCmd() = default;  // ownedBuffer_ holds only what this command allocated

std::uint8_t* CSataCmd::GetDataBuffer(std::uint32_t& length) {
  if (record_.DataBuffer == nullptr) {
    length = 0;
    return nullptr;
  }
  length = record_.DataTransferLength;
  return static_cast<std::uint8_t*>(record_.DataBuffer);
}

void CSataCmd::SetTarget(std::int32_t driveNumber, std::int32_t transport, std::int32_t scsiBus, std::int32_t scsiPort,
                         const std::uint8_t* sasAddress) {
  physicalDriveNo_ = driveNumber;
  transport_ = transport;
  scsiBus_ = scsiBus;
  scsiPort_ = scsiPort;
  CopySasAddress(sasAddress);
}

void CSataCmd::CopySasAddress(const std::uint8_t* sasAddress) {
  // A null address keeps the one already stored.
  if (sasAddress != nullptr) std::memcpy(sasAddress_.data(), sasAddress, sasAddress_.size());
}

void CSataCmd::SetAtaFlags(std::uint16_t flags) { record_.AtaFlags = flags; }

void CSataCmd::SetFeatures(std::uint16_t features) {
  SetRegisterPair(record_, is48Bit_, wire::kTfFeatures, ByteOf(features, 0), ByteOf(features, 8));
}

void CSataCmd::SetCommand(std::uint8_t command) {
  record_.CurrentTaskFile[wire::kTfCommand] = command;
  // The register slot is overwritten by the returned status, so the opcode is also kept here.
  commandCode_ = command;
}

// A count of 8 gives a 4096-byte buffer and a count of 0 gives none. The result is 1 even when
// allocation fails, so callers must check GetDataBuffer.
std::int32_t CSataCmd::SetSectorCount(std::uint16_t count, std::int32_t allocate) {
  SetRegisterPair(record_, is48Bit_, wire::kTfCount, ByteOf(count, 0), ByteOf(count, 8));
  sectorCount_ = count;
  FreeDataBuffer();
  if (allocate == 0 && (record_.AtaFlags & wire::kAtaFlagsNoData) != 0) return 1;
  AllocDataBuffer(std::int64_t {count} * kBlockSize);
  return 1;
}

// Each LBA register takes two bytes that lie 24 bits apart. For 0x010203040506, low gets 0x06 and
// previous 0x03, mid 0x05 and 0x02, high 0x04 and 0x01. Any LBA from 0x1000000 up therefore makes
// the command 48-bit.
void CSataCmd::SetLbaLow(std::uint64_t lba) {
  SetRegisterPair(record_, is48Bit_, wire::kTfLbaLow, ByteOf(lba, 0), ByteOf(lba, 24));
}

void CSataCmd::SetLbaMid(std::uint64_t lba) {
  SetRegisterPair(record_, is48Bit_, wire::kTfLbaMid, ByteOf(lba, 8), ByteOf(lba, 32));
}

void CSataCmd::SetLbaHigh(std::uint64_t lba) {
  SetRegisterPair(record_, is48Bit_, wire::kTfLbaHigh, ByteOf(lba, 16), ByteOf(lba, 40));
}

// Unlike SetLbaLow, the pair setters take the register's own two bytes: 0x1234 puts 0x34 in the
// current and 0x12 in the previous file.
void CSataCmd::SetLbaLowPair(std::uint16_t value) {
  SetRegisterPair(record_, is48Bit_, wire::kTfLbaLow, ByteOf(value, 0), ByteOf(value, 8));
}

void CSataCmd::SetLbaMidPair(std::uint16_t value) {
  SetRegisterPair(record_, is48Bit_, wire::kTfLbaMid, ByteOf(value, 0), ByteOf(value, 8));
}

void CSataCmd::SetLbaHighPair(std::uint16_t value) {
  SetRegisterPair(record_, is48Bit_, wire::kTfLbaHigh, ByteOf(value, 0), ByteOf(value, 8));
}

void CSataCmd::SetLba(std::uint64_t lba) {
  SetLbaLow(lba);
  SetLbaMid(lba);
  SetLbaHigh(lba);
}

void CSataCmd::SetDevice(std::uint8_t device) { record_.CurrentTaskFile[wire::kTfDevice] = device; }

bool CSataCmd::WriteData(const void* source, std::uint32_t length) {
  // Data that do not fit are refused whole, never cut short.
  if (record_.DataBuffer == nullptr || record_.DataTransferLength < length) return false;
  if (length == 0) return true;
  if (source == nullptr) return false;
  std::memcpy(record_.DataBuffer, source, length);
  return true;
}

void CSataCmd::FreeDataBuffer() {
  ownedBuffer_.reset();  // a caller's buffer is only dropped
  externalBuffer_ = 0;
  record_.DataBuffer = nullptr;
  record_.DataTransferLength = 0;
}

// The caller keeps ownership and must keep count * 512 bytes alive while the command uses them, at
// most 255 * 512 = 130560.
void CSataCmd::AttachDataBuffer(std::uint8_t count, std::uint8_t* callerBuffer) {
  FreeDataBuffer();
  record_.CurrentTaskFile[wire::kTfCount] = count;
  // Without a buffer the command carries no data rather than a length it cannot back.
  if (callerBuffer == nullptr) return;
  record_.DataBuffer = callerBuffer;
  record_.DataTransferLength = std::uint32_t {count} * kBlockSize;
  externalBuffer_ = 1;
}

void CSataCmd::SetTimeout(std::uint32_t seconds) { record_.TimeOutValue = seconds; }

void CSataCmd::AllocDataBuffer(std::int64_t size) {
  FreeDataBuffer();
  if (size <= 0) return;
  // Rounds up to whole blocks: 512 bytes stay one block, 513 become two, so 1024 bytes.
  const std::uint64_t blocks = static_cast<std::uint64_t>(size) / kBlockSize + (size % kBlockSize != 0 ? 1 : 0);
  // DataTransferLength is 32 bits wide; a larger buffer could never be described.
  if (blocks > std::numeric_limits<std::uint32_t>::max() / kBlockSize) return;
  const auto bytes = static_cast<std::uint32_t>(blocks * kBlockSize);
  // The buffer starts zeroed. If allocation fails, the record stays without data, as
  // FreeDataBuffer left it.
  ownedBuffer_.reset(new (std::nothrow) std::uint8_t[bytes]());
  if (!ownedBuffer_) return;
  record_.DataBuffer = ownedBuffer_.get();
  record_.DataTransferLength = bytes;
}

}  // namespace flox
