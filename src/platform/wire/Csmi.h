#pragma once
// CSMI requests through IOCTL_SCSI_MINIPORT: the common header and the STP pass-through
// buffer of a RAID controller's miniport.
#include <cstddef>
#include <cstdint>

namespace flox::platform::wire {

// CSMI: the common IOCTL header of every CSMI request (through IOCTL_SCSI_MINIPORT).
struct CsmiIoctlHeader {
  std::uint32_t HeaderLength;
  std::uint8_t Signature[8];
  std::uint32_t Timeout;
  std::uint32_t ControlCode;
  std::uint32_t ReturnCode;
  std::uint32_t Length;
};
static_assert(sizeof(CsmiIoctlHeader) == 28);
static_assert(offsetof(CsmiIoctlHeader, Signature) == 4);
static_assert(offsetof(CsmiIoctlHeader, Timeout) == 12);
static_assert(offsetof(CsmiIoctlHeader, ControlCode) == 16);
static_assert(offsetof(CsmiIoctlHeader, ReturnCode) == 20);
static_assert(offsetof(CsmiIoctlHeader, Length) == 24);

inline constexpr std::uint32_t kCsmiControlCodeStpPassThrough = 25;
inline constexpr std::uint32_t kCsmiStpFlagRead = 0x01;
inline constexpr std::uint32_t kCsmiStpFlagWrite = 0x02;
inline constexpr std::uint32_t kCsmiStpFlagPio = 0x10;
inline constexpr std::uint32_t kCsmiStpFlagDma = 0x20;

// CSMI_SAS_STP_PASSTHRU_BUFFER; the data follow at offset 164 and the request is
// DataTransferLength + 168 bytes long.
struct CsmiStpPassThroughBuffer {
  CsmiIoctlHeader IoctlHeader;
  std::uint8_t PhyIdentifier;
  std::uint8_t PortIdentifier;
  std::uint8_t ConnectionRate;
  std::uint8_t Reserved;
  std::uint8_t DestinationSASAddress[8];
  std::uint8_t Reserved2[4];
  std::uint8_t CommandFIS[20];
  std::uint32_t Flags;
  std::uint32_t DataLength;
  std::uint8_t ConnectionStatus;
  std::uint8_t Reserved3[3];
  std::uint8_t StatusFIS[20];
  std::uint32_t SCR[16];
  std::uint32_t DataBytes;
  std::uint8_t Data[4];
};
static_assert(sizeof(CsmiStpPassThroughBuffer) == 168);
static_assert(offsetof(CsmiStpPassThroughBuffer, PhyIdentifier) == 28);
static_assert(offsetof(CsmiStpPassThroughBuffer, DestinationSASAddress) == 32);
static_assert(offsetof(CsmiStpPassThroughBuffer, CommandFIS) == 44);
static_assert(offsetof(CsmiStpPassThroughBuffer, Flags) == 64);
static_assert(offsetof(CsmiStpPassThroughBuffer, DataLength) == 68);
static_assert(offsetof(CsmiStpPassThroughBuffer, ConnectionStatus) == 72);
static_assert(offsetof(CsmiStpPassThroughBuffer, StatusFIS) == 76);
static_assert(offsetof(CsmiStpPassThroughBuffer, DataBytes) == 160);
static_assert(offsetof(CsmiStpPassThroughBuffer, Data) == 164);
inline constexpr std::size_t kCsmiStpDataOffset = 164;
inline constexpr std::size_t kCsmiStpFrameOverhead = 168;

}  // namespace flox::platform::wire
