#pragma once
// Buffer layouts of the storage stack's control codes, as the Windows x64 drivers define
// them. Every record is plain, fixed-width and checked at compile time: the command
// layer builds them, the platform implementations read and fill them.
#include <array>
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

// The ATA PASS-THROUGH(16) command block (SCSI/ATA Translation) carrying the registers of
// an ATA record: byte 1 holds PROTOCOL and EXTEND, byte 2 the CK_COND, T_DIR, BYT_BLOK and
// T_LENGTH bits; which of them a route sets is its own choice.
inline constexpr std::uint8_t kScsiOpAtaPassThrough16 = 0x85;

inline std::array<std::uint8_t, 16> AtaPassThrough16Cdb(std::uint8_t protocolByte,
                                                        std::uint8_t transferByte,
                                                        const AtaPassThroughDirect& record) {
  const std::uint8_t* previous = record.PreviousTaskFile;
  const std::uint8_t* current = record.CurrentTaskFile;
  return {kScsiOpAtaPassThrough16, protocolByte,           transferByte,
          previous[kTfFeatures],   current[kTfFeatures],   previous[kTfCount],
          current[kTfCount],       previous[kTfLbaLow],    current[kTfLbaLow],
          previous[kTfLbaMid],     current[kTfLbaMid],     previous[kTfLbaHigh],
          current[kTfLbaHigh],     current[kTfDevice],     current[kTfCommand],
          0};
}

// SCSI_PASS_THROUGH_DIRECT (IOCTL_SCSI_PASS_THROUGH_DIRECT).
inline constexpr std::uint8_t kScsiIoctlDataOut = 0;
inline constexpr std::uint8_t kScsiIoctlDataIn = 1;
inline constexpr std::uint8_t kScsiIoctlDataUnspecified = 2;
inline constexpr std::uint8_t kScsiStatusGood = 0x00;
inline constexpr std::uint8_t kScsiStatusCheckCondition = 0x02;
inline constexpr std::uint8_t kScsiStatusBusy = 0x08;

// Sense keys of the sense data that comes back with CHECK CONDITION.
inline constexpr std::uint8_t kSenseKeyNoSense = 0x0;
inline constexpr std::uint8_t kSenseKeyRecoveredError = 0x1;
inline constexpr std::uint8_t kSenseKeyNotReady = 0x2;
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

// STORAGE_PROPERTY_QUERY and the head of STORAGE_DEVICE_DESCRIPTOR.
struct StoragePropertyQuery {
  std::uint32_t PropertyId;  // 0 StorageDeviceProperty
  std::uint32_t QueryType;   // 0 PropertyStandardQuery
  std::uint8_t AdditionalParameters[4];
};
static_assert(sizeof(StoragePropertyQuery) == 12);

struct StorageDeviceDescriptor {
  std::uint32_t Version;
  std::uint32_t Size;
  std::uint8_t DeviceType;
  std::uint8_t DeviceTypeModifier;
  std::uint8_t RemovableMedia;
  std::uint8_t CommandQueueing;
  std::uint32_t VendorIdOffset;
  std::uint32_t ProductIdOffset;
  std::uint32_t ProductRevisionOffset;
  std::uint32_t SerialNumberOffset;
  std::uint32_t BusType;
  std::uint32_t RawPropertiesLength;
  std::uint8_t RawDeviceProperties[4];
};
static_assert(sizeof(StorageDeviceDescriptor) == 40);
static_assert(offsetof(StorageDeviceDescriptor, BusType) == 28);

// STORAGE_BUS_TYPE values the system meets.
namespace bus {
inline constexpr std::uint32_t kUnknown = 0;
inline constexpr std::uint32_t kScsi = 1;
inline constexpr std::uint32_t kAtapi = 2;
inline constexpr std::uint32_t kAta = 3;
inline constexpr std::uint32_t kUsb = 7;
inline constexpr std::uint32_t kRaid = 8;
inline constexpr std::uint32_t kSas = 10;
inline constexpr std::uint32_t kSata = 11;
inline constexpr std::uint32_t kVirtual = 14;
inline constexpr std::uint32_t kNvme = 17;
}  // namespace bus

// VOLUME_DISK_EXTENTS with room for one extent.
struct VolumeDiskExtents {
  std::uint32_t NumberOfDiskExtents;
  std::uint32_t Padding;
  std::uint32_t DiskNumber;
  std::uint32_t Padding2;
  std::int64_t StartingOffset;
  std::int64_t ExtentLength;
};
static_assert(sizeof(VolumeDiskExtents) == 32);
static_assert(offsetof(VolumeDiskExtents, DiskNumber) == 8);
static_assert(offsetof(VolumeDiskExtents, StartingOffset) == 16);
static_assert(offsetof(VolumeDiskExtents, ExtentLength) == 24);

// DISK_GEOMETRY_EX with a one-byte data tail.
struct DiskGeometryEx {
  std::int64_t Cylinders;
  std::uint32_t MediaType;
  std::uint32_t TracksPerCylinder;
  std::uint32_t SectorsPerTrack;
  std::uint32_t BytesPerSector;
  std::int64_t DiskSize;
  std::uint8_t Data[8];
};
static_assert(sizeof(DiskGeometryEx) == 40);
static_assert(offsetof(DiskGeometryEx, DiskSize) == 24);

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
