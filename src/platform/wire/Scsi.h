#pragma once
// SCSI pass-through as the Windows x64 storage stack defines it, with the SCSI status
// codes and sense keys its answers carry. The ATA PASS-THROUGH(16) block it carries for
// ATA commands is platform/wire/Sat.h.
#include <cstddef>
#include <cstdint>

namespace flox::platform::wire {

// SCSI_PASS_THROUGH_DIRECT (IOCTL_SCSI_PASS_THROUGH_DIRECT).
inline constexpr std::uint8_t kScsiIoctlDataOut = 0;
inline constexpr std::uint8_t kScsiIoctlDataIn = 1;
inline constexpr std::uint8_t kScsiIoctlDataUnspecified = 2;
inline constexpr std::uint8_t kScsiStatusGood = 0x00;
inline constexpr std::uint8_t kScsiStatusCheckCondition = 0x02;
inline constexpr std::uint8_t kScsiStatusBusy = 0x08;
inline constexpr std::uint8_t kScsiStatusReservationConflict = 0x18;
inline constexpr std::uint8_t kScsiStatusTaskSetFull = 0x28;
inline constexpr std::uint8_t kScsiStatusTaskAborted = 0x40;
// Bits 7 and 0 of a SCSI status byte are reserved.
inline constexpr std::uint8_t kScsiStatusMask = 0x7E;

// Sense keys of the sense data that comes back with CHECK CONDITION.
inline constexpr std::uint8_t kSenseKeyNoSense = 0x0;
inline constexpr std::uint8_t kSenseKeyRecoveredError = 0x1;
inline constexpr std::uint8_t kSenseKeyNotReady = 0x2;
inline constexpr std::uint8_t kSenseKeyMediumError = 0x3;
inline constexpr std::uint8_t kSenseKeyIllegalRequest = 0x5;
inline constexpr std::uint8_t kSenseKeyAbortedCommand = 0xB;

struct ScsiPassThroughDirect {
  std::uint16_t Length;
  std::uint8_t ScsiStatus;
  std::uint8_t PathId;
  std::uint8_t TargetId;
  std::uint8_t Lun;
  std::uint8_t CdbLength;
  std::uint8_t SenseInfoLength;
  std::uint8_t DataIn;
  std::uint8_t Reserved[3];
  std::uint32_t DataTransferLength;
  std::uint32_t TimeOutValue;
  std::uint32_t Padding;
  void* DataBuffer;
  std::uint32_t SenseInfoOffset;
  std::uint8_t Cdb[16];
};
static_assert(sizeof(ScsiPassThroughDirect) == 56);
static_assert(offsetof(ScsiPassThroughDirect, ScsiStatus) == 2);
static_assert(offsetof(ScsiPassThroughDirect, CdbLength) == 6);
static_assert(offsetof(ScsiPassThroughDirect, SenseInfoLength) == 7);
static_assert(offsetof(ScsiPassThroughDirect, DataIn) == 8);
static_assert(offsetof(ScsiPassThroughDirect, DataTransferLength) == 12);
static_assert(offsetof(ScsiPassThroughDirect, TimeOutValue) == 16);
static_assert(offsetof(ScsiPassThroughDirect, DataBuffer) == 24);
static_assert(offsetof(ScsiPassThroughDirect, SenseInfoOffset) == 32);
static_assert(offsetof(ScsiPassThroughDirect, Cdb) == 36);

// The 128-byte request the SAT transport sends: the pass-through record, a filler and
// the sense area at offset 60.
struct ScsiPassThroughDirectWithSense {
  ScsiPassThroughDirect Sptd;
  std::uint32_t Filler;
  std::uint8_t Sense[64];
};
static_assert(sizeof(ScsiPassThroughDirectWithSense) == 128);
static_assert(offsetof(ScsiPassThroughDirectWithSense, Sense) == 60);

}  // namespace flox::platform::wire
