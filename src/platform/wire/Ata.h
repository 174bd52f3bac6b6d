#pragma once
// ATA on the wire: the commands the system sends with their subcommands and register
// values, the status bits, and the ATA pass-through as the Windows x64 storage stack
// defines it (task-file places, flags and the 48-byte ATA_PASS_THROUGH_DIRECT record).
// The command layer, every route and the simulated drive read them here.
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
inline constexpr std::uint8_t kAtaStatusDsc = 0x10;
inline constexpr std::uint8_t kAtaStatusDrdy = 0x40;
inline constexpr std::uint8_t kAtaStatusBsy = 0x80;
// What a drive reports after a command that went well: ready, seek complete.
inline constexpr std::uint8_t kAtaStatusGood = kAtaStatusDrdy | kAtaStatusDsc;
// ATA error register bits.
inline constexpr std::uint8_t kAtaErrorAbrt = 0x04;

// Device register: bit 6 selects LBA addressing, which every command the system sends uses.
inline constexpr std::uint8_t kAtaDeviceLba = 0x40;

// The command register of the commands the system sends. (The maker's vendor-unique
// exchange on FFh is in VarnexVendor.h.)
inline constexpr std::uint8_t kAtaReadLogExt = 0x2F;
inline constexpr std::uint8_t kAtaWriteLogExt = 0x3F;
inline constexpr std::uint8_t kAtaDownloadMicrocode = 0x92;
inline constexpr std::uint8_t kAtaSmart = 0xB0;
inline constexpr std::uint8_t kAtaStandbyImmediate = 0xE0;
inline constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;

// SMART (B0h): the subcommand goes in features, and LBA mid and high carry a fixed
// signature without which the drive aborts the command.
inline constexpr std::uint8_t kAtaSmartReadData = 0xD0;
inline constexpr std::uint8_t kAtaSmartReadThresholds = 0xD1;
inline constexpr std::uint8_t kAtaSmartSignatureMid = 0x4F;
inline constexpr std::uint8_t kAtaSmartSignatureHigh = 0xC2;

// DOWNLOAD MICROCODE (92h) subcommand in features: download with offsets, save for
// immediate and future use. The block count goes in count (7:0) and LBA low (15:8), the
// block offset in LBA mid (7:0) and LBA high (15:8).
inline constexpr std::uint8_t kAtaDownloadOffsetsSave = 0x03;

// The log (READ and WRITE LOG EXT address, in LBA low) in whose page 0 the maker keeps
// the OEM part identifier: one of the vendor-specific log addresses 80h-9Fh.
inline constexpr std::uint8_t kAtaPpidLog = 0x9A;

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
