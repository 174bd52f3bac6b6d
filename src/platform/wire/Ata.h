#pragma once
// ATA pass-through as the Windows x64 storage stack defines it: the task-file places,
// the flags, the status bits and the 48-byte ATA_PASS_THROUGH_DIRECT record.
#include <cstddef>
#include <cstdint>

namespace flox::platform::wire {

static_assert(sizeof(void*) == 8, "the pass-through records are the 64-bit layouts");

// Positions inside the 8-byte task files of AtaPassThroughDirect.
enum TaskFileIndex : std::size_t {
  kTfFeatures = 0,  // features on input, error on output
  kTfCount = 1,
  kTfLbaLow = 2,
  kTfLbaMid = 3,
  kTfLbaHigh = 4,
  kTfDevice = 5,   // current task file only
  kTfCommand = 6,  // command on input, status on output (current task file only)
  kTfReserved = 7,
};

// AtaFlags bits.
inline constexpr std::uint16_t kAtaFlagsDrdyRequired = 0x01;
inline constexpr std::uint16_t kAtaFlagsDataIn = 0x02;
inline constexpr std::uint16_t kAtaFlagsDataOut = 0x04;
inline constexpr std::uint16_t kAtaFlags48BitCommand = 0x08;
inline constexpr std::uint16_t kAtaFlagsUseDma = 0x10;
inline constexpr std::uint16_t kAtaFlagsNoData = 0x20;  // the OS's NO_MULTIPLE bit, used as "no data"

// ATA status register bits.
inline constexpr std::uint8_t kAtaStatusErr = 0x01;
inline constexpr std::uint8_t kAtaStatusDrq = 0x08;
inline constexpr std::uint8_t kAtaStatusDrdy = 0x40;
inline constexpr std::uint8_t kAtaStatusBsy = 0x80;
inline constexpr std::uint8_t kAtaErrorAbrt = 0x04;

// ATA_PASS_THROUGH_DIRECT (IOCTL_ATA_PASS_THROUGH_DIRECT).
struct AtaPassThroughDirect {
  std::uint16_t Length;
  std::uint16_t AtaFlags;
  std::uint8_t PathId;
  std::uint8_t TargetId;
  std::uint8_t Lun;
  std::uint8_t ReservedAsUchar;
  std::uint32_t DataTransferLength;
  std::uint32_t TimeOutValue;
  std::uint32_t ReservedAsUlong;
  std::uint32_t Padding;
  void* DataBuffer;
  std::uint8_t PreviousTaskFile[8];
  std::uint8_t CurrentTaskFile[8];
};
static_assert(sizeof(AtaPassThroughDirect) == 48);
static_assert(offsetof(AtaPassThroughDirect, AtaFlags) == 2);
static_assert(offsetof(AtaPassThroughDirect, DataTransferLength) == 8);
static_assert(offsetof(AtaPassThroughDirect, TimeOutValue) == 12);
static_assert(offsetof(AtaPassThroughDirect, DataBuffer) == 24);
static_assert(offsetof(AtaPassThroughDirect, PreviousTaskFile) == 32);
static_assert(offsetof(AtaPassThroughDirect, CurrentTaskFile) == 40);

}  // namespace flox::platform::wire
