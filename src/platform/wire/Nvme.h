#pragma once
// NVMe requests: the head of STORAGE_PROTOCOL_COMMAND (in-box driver) and the Intel RST
// NVMe pass-through through IOCTL_SCSI_MINIPORT.
#include <cstddef>
#include <cstdint>

#include "platform/wire/Csmi.h"

namespace flox::platform::wire {

// Head of STORAGE_PROTOCOL_COMMAND (NVMe admin pass-through); the command follows at 80.
struct StorageProtocolCommand {
  std::uint32_t Version;
  std::uint32_t Length;
  std::uint32_t ProtocolType;
  std::uint32_t Flags;
  std::uint32_t ReturnStatus;
  std::uint32_t ErrorCode;
  std::uint32_t CommandLength;
  std::uint32_t ErrorInfoLength;
  std::uint32_t DataToDeviceTransferLength;
  std::uint32_t DataFromDeviceTransferLength;
  std::uint32_t TimeOutValue;
  std::uint32_t ErrorInfoOffset;
  std::uint32_t DataToDeviceBufferOffset;
  std::uint32_t DataFromDeviceBufferOffset;
  std::uint32_t CommandSpecific;
  std::uint32_t Reserved0;
  std::uint32_t FixedProtocolReturnData;
  std::uint32_t Reserved1[3];
};
static_assert(sizeof(StorageProtocolCommand) == 80);
static_assert(offsetof(StorageProtocolCommand, ErrorCode) == 20);

// Header signatures of the Intel RST driver's miniport requests: NVMe pass-through and
// firmware download (eight letters, no zero byte).
inline constexpr char kRstNvmeSignature[8] = {'I', 'n', 't', 'e', 'l', 'N', 'v', 'm'};
inline constexpr char kRstFirmwareSignature[8] = {'I', 'n', 't', 'e', 'l', 'F', 'w', ' '};

// The Intel RST NVMe pass-through request ("IntelNvm" through IOCTL_SCSI_MINIPORT).
inline constexpr std::uint32_t kRstNvmePassThroughControlCode = 0xF0002808;
struct RstNvmePassThrough {
  CsmiIoctlHeader Header;
  std::uint8_t Version;
  std::uint8_t PathId;
  std::uint8_t TargetId;
  std::uint8_t Lun;
  std::uint32_t Command[16];
  std::uint32_t IsIoCommandSet;
  std::uint32_t Completion[4];
  std::uint32_t DataOffset;
  std::uint32_t DataLength;
  std::uint32_t Reserved[11];
  std::uint8_t Data[4096];
};
static_assert(sizeof(RstNvmePassThrough) == 4264);
static_assert(offsetof(RstNvmePassThrough, Version) == 28);
static_assert(offsetof(RstNvmePassThrough, PathId) == 29);
static_assert(offsetof(RstNvmePassThrough, Command) == 32);
static_assert(offsetof(RstNvmePassThrough, Completion) == 100);
static_assert(offsetof(RstNvmePassThrough, DataOffset) == 116);
static_assert(offsetof(RstNvmePassThrough, DataLength) == 120);
static_assert(offsetof(RstNvmePassThrough, Data) == 168);

}  // namespace flox::platform::wire
