#pragma once
// CSMI requests through IOCTL_SCSI_MINIPORT: the common header, the RAID description
// (GET RAID INFO, GET RAID CONFIG with its member records) and the STP pass-through buffer
// of a RAID controller's miniport. Each request is one buffer that goes in and comes back.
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

// Signatures of the header: RAID requests and SAS (STP pass-through) requests; seven
// letters and a zero byte.
inline constexpr char kCsmiRaidSignature[8] = "CSMIARY";
inline constexpr char kCsmiSasSignature[8] = "CSMISAS";

inline constexpr std::uint32_t kCsmiControlCodeGetRaidInfo = 10;
inline constexpr std::uint32_t kCsmiControlCodeGetRaidConfig = 11;
inline constexpr std::uint32_t kCsmiControlCodeStpPassThrough = 25;

// ReturnCode of the header, as the driver sets it.
inline constexpr std::uint32_t kCsmiStatusSuccess = 0;
inline constexpr std::uint32_t kCsmiStatusBadControlCode = 2;
inline constexpr std::uint32_t kCsmiStatusInvalidParameter = 3;

// CSMI_SAS_RAID_INFO_BUFFER, in the revision whose RAID-info part is 100 bytes long.
struct CsmiRaidInfoBuffer {
  CsmiIoctlHeader IoctlHeader;
  std::uint32_t NumberOfRaidSets;
  std::uint32_t MaxDrivesPerSet;
  std::uint8_t Reserved[92];
};
static_assert(sizeof(CsmiRaidInfoBuffer) == 128);
static_assert(offsetof(CsmiRaidInfoBuffer, NumberOfRaidSets) == 28);
static_assert(offsetof(CsmiRaidInfoBuffer, MaxDrivesPerSet) == 32);
static_assert(offsetof(CsmiRaidInfoBuffer, Reserved) == 36);

// CSMI_SAS_RAID_DRIVES: one member of a RAID set. The texts are blank-padded bytes in
// reading order; the SAS address is the member's STP pass-through destination.
struct CsmiRaidDrive {
  std::uint8_t Model[40];
  std::uint8_t Firmware[8];
  std::uint8_t SerialNumber[40];
  std::uint8_t SASAddress[8];
  std::uint8_t SASLun[8];
  std::uint8_t DriveStatus;
  std::uint8_t DriveUsage;
  std::uint8_t Reserved[30];
};
static_assert(sizeof(CsmiRaidDrive) == 136);
static_assert(offsetof(CsmiRaidDrive, Firmware) == 40);
static_assert(offsetof(CsmiRaidDrive, SerialNumber) == 48);
static_assert(offsetof(CsmiRaidDrive, SASAddress) == 88);
static_assert(offsetof(CsmiRaidDrive, SASLun) == 96);
static_assert(offsetof(CsmiRaidDrive, DriveStatus) == 104);
static_assert(offsetof(CsmiRaidDrive, DriveUsage) == 105);
static_assert(offsetof(CsmiRaidDrive, Reserved) == 106);

// CSMI_SAS_RAID_CONFIG_BUFFER for the set RaidSetIndex names. DriveCount member records
// follow from Drives on, as many as the buffer's size leaves room for.
struct CsmiRaidConfigBuffer {
  CsmiIoctlHeader IoctlHeader;
  std::uint32_t RaidSetIndex;
  std::uint32_t Capacity;
  std::uint32_t StripeSize;
  std::uint8_t RaidType;
  std::uint8_t Status;
  std::uint8_t Information;
  std::uint8_t DriveCount;
  std::uint8_t Reserved[20];
  CsmiRaidDrive Drives[1];
};
static_assert(sizeof(CsmiRaidConfigBuffer) == 200);
static_assert(offsetof(CsmiRaidConfigBuffer, RaidSetIndex) == 28);
static_assert(offsetof(CsmiRaidConfigBuffer, Capacity) == 32);
static_assert(offsetof(CsmiRaidConfigBuffer, StripeSize) == 36);
static_assert(offsetof(CsmiRaidConfigBuffer, RaidType) == 40);
static_assert(offsetof(CsmiRaidConfigBuffer, Status) == 41);
static_assert(offsetof(CsmiRaidConfigBuffer, Information) == 42);
static_assert(offsetof(CsmiRaidConfigBuffer, DriveCount) == 43);
static_assert(offsetof(CsmiRaidConfigBuffer, Drives) == 64);

// Offset of member record `drive` inside a RAID-config buffer.
constexpr std::size_t CsmiRaidDriveOffset(std::size_t drive) {
  return offsetof(CsmiRaidConfigBuffer, Drives) + drive * sizeof(CsmiRaidDrive);
}

// Size of the RAID-config buffer asked for a set of at most `drives` members: the record
// (which holds one member) and `drives` more records, in the 32-bit arithmetic of the
// header's Length.
constexpr std::uint32_t CsmiRaidConfigBufferSize(std::uint32_t drives) {
  return drives * static_cast<std::uint32_t>(sizeof(CsmiRaidDrive)) +
         static_cast<std::uint32_t>(sizeof(CsmiRaidConfigBuffer));
}

// Register FIS types of the STP pass-through: the command goes host to device, the status
// comes back device to host.
inline constexpr std::uint8_t kFisTypeRegisterHostToDevice = 0x27;
inline constexpr std::uint8_t kFisTypeRegisterDeviceToHost = 0x34;
// Byte 1 of a host-to-device register FIS: bit 7 (C) says the FIS updates the command
// register. Without it the device takes the FIS as a device control update and runs no
// command.
inline constexpr std::uint8_t kFisRegisterCommandBit = 0x80;
// ConnectionStatus of an STP pass-through whose destination no device answers.
inline constexpr std::uint8_t kCsmiOpenRejectNoDestination = 0x0A;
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
