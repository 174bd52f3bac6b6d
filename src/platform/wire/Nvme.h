#pragma once
// NVMe requests: the protocol-specific storage property query, the head of
// STORAGE_PROTOCOL_COMMAND and the miniport firmware requests (in-box driver), and the
// Intel RST NVMe pass-through and firmware requests through IOCTL_SCSI_MINIPORT.
#include <cstddef>
#include <cstdint>

#include "platform/wire/Csmi.h"

namespace flox::platform::wire {

// The NVMe admin commands the system sends, and the sizes of what they carry.
inline constexpr std::uint8_t kNvmeOpGetLogPage = 0x02;
inline constexpr std::uint8_t kNvmeOpIdentify = 0x06;
inline constexpr std::uint8_t kNvmeOpSetFeatures = 0x09;
inline constexpr std::uint8_t kNvmeOpGetFeatures = 0x0A;
inline constexpr std::uint8_t kNvmeOpFirmwareCommit = 0x10;
inline constexpr std::uint8_t kNvmeOpFirmwareDownload = 0x11;
// Identify: what command dword 10 (CNS) asks for.
inline constexpr std::uint32_t kNvmeIdentifyNamespaceData = 0;
inline constexpr std::uint32_t kNvmeIdentifyControllerData = 1;
inline constexpr std::uint32_t kNvmeAllNamespaces = 0xFFFFFFFF;
inline constexpr std::uint8_t kNvmeLogSmartHealth = 0x02;
inline constexpr std::uint8_t kNvmeLogFirmwareSlots = 0x03;
inline constexpr std::uint8_t kNvmeFeatureApst = 0x0C;
// Identify data, feature tables and the log pages the library reads are 4096 bytes; the
// SMART / Health page is read as its 512.
inline constexpr std::uint32_t kNvmeDataBytes = 4096;
inline constexpr std::uint32_t kNvmeSmartHealthBytes = 512;
// Firmware Commit action 3: replace the slot's image and activate it.
inline constexpr std::uint32_t kNvmeCommitReplaceAndActivate = 3;

// The completion status half-word (upper half of dword 3 of the completion entry): phase
// tag in bit 0, status code in bits 8:1, status code type in bits 11:9, retry bits above.
// A command failed when the type or the code is not zero.
inline constexpr std::uint16_t kNvmeStatusTypeMask = 0x0E00;
inline constexpr std::uint16_t kNvmeStatusCodeMask = 0x01FE;
constexpr bool NvmeStatusWordFailed(std::uint16_t status) {
  return (status & kNvmeStatusTypeMask) != 0 || (status & kNvmeStatusCodeMask) != 0;
}
constexpr std::uint16_t MakeNvmeStatusWord(std::uint8_t type, std::uint8_t code) {
  return static_cast<std::uint16_t>((type & 7u) << 9 | code << 1);
}
constexpr std::uint32_t NvmeStatusWordType(std::uint16_t status) { return status >> 9 & 7u; }
constexpr std::uint32_t NvmeStatusWordCode(std::uint16_t status) { return status >> 1 & 0xFFu; }
// The status field without the phase tag (bits 14:0: code, type, retry bits), as an
// operating system that hides the completion entry reports it, made a status half-word.
constexpr std::uint16_t NvmeStatusWordFromField(std::uint32_t field) {
  return static_cast<std::uint16_t>((field & 0x7FFFu) << 1);
}

// Status code types, and the status codes of each type that the system names.
inline constexpr std::uint8_t kNvmeTypeGeneric = 0;
inline constexpr std::uint8_t kNvmeTypeCommandSpecific = 1;
inline constexpr std::uint8_t kNvmeTypeMediaError = 2;

// clang-format off
enum NvmeGenericStatus : std::uint8_t {
  kNvmeSuccessCompletion = 0x00,
  kNvmeInvalidCommandOpcode = 0x01,
  kNvmeInvalidFieldInCommand = 0x02,
  kNvmeCommandIdConflict = 0x03,
  kNvmeDataTransferError = 0x04,
  kNvmeAbortedPowerLossNotification = 0x05,
  kNvmeInternalDeviceError = 0x06,
  kNvmeCommandAbortRequested = 0x07,
  kNvmeAbortedSqDeletion = 0x08,
  kNvmeAbortedFailedFusedCommand = 0x09,
  kNvmeAbortedMissingFusedCommand = 0x0A,
  kNvmeInvalidNamespaceOrFormat = 0x0B,
  kNvmeCommandSequenceError = 0x0C,
  kNvmeInvalidSglLastSegmentDescriptor = 0x0D,
  kNvmeInvalidNumberOfSglDescriptors = 0x0E,
  kNvmeDataSglLengthInvalid = 0x0F,
  kNvmeMetadataSglLengthInvalid = 0x10,
  kNvmeSglDescriptorTypeInvalid = 0x11,
  kNvmeInvalidUseOfControllerMemoryBuffer = 0x12,
  kNvmePrpOffsetInvalid = 0x13,
  kNvmeAtomicWriteUnitExceeded = 0x14,
  kNvmeLbaOutOfRange = 0x80,
  kNvmeCapacityExceeded = 0x81,
  kNvmeNamespaceNotReady = 0x82,
  kNvmeReservationConflict = 0x83,
  kNvmeFormatInProgress = 0x84,
};

enum NvmeCommandSpecificStatus : std::uint8_t {
  kNvmeCompletionQueueInvalid = 0x00,
  kNvmeInvalidQueueIdentifier = 0x01,
  kNvmeMaxQueueSizeExceeded = 0x02,
  kNvmeAbortCommandLimitExceeded = 0x03,
  kNvmeAsyncEventRequestLimitExceeded = 0x05,
  kNvmeInvalidFirmwareSlot = 0x06,
  kNvmeInvalidFirmwareImage = 0x07,
  kNvmeInvalidInterruptVector = 0x08,
  kNvmeInvalidLogPage = 0x09,
  kNvmeInvalidFormat = 0x0A,
  kNvmeActivationRequiresConventionalReset = 0x0B,
  kNvmeInvalidQueueDeletion = 0x0C,
  kNvmeFeatureIdNotSaveable = 0x0D,
  kNvmeFeatureNotChangeable = 0x0E,
  kNvmeFeatureNotNamespaceSpecific = 0x0F,
  kNvmeActivationRequiresSubsystemReset = 0x10,
  kNvmeActivationRequiresReset = 0x11,
  kNvmeActivationRequiresMaxTimeViolation = 0x12,
  kNvmeActivationProhibited = 0x13,
  kNvmeOverlappingRange = 0x14,
  kNvmeNamespaceInsufficientCapacity = 0x15,
  kNvmeNamespaceIdentifierUnavailable = 0x16,
  kNvmeNamespaceAlreadyAttached = 0x18,
  kNvmeNamespaceIsPrivate = 0x19,
  kNvmeNamespaceNotAttached = 0x1A,
  kNvmeThinProvisioningNotSupported = 0x1B,
  kNvmeControllerListInvalid = 0x1C,
  kNvmeConflictingAttributes = 0x80,
  kNvmeInvalidProtectionInformation = 0x81,
  kNvmeWriteToReadOnlyRange = 0x82,
};

enum NvmeMediaErrorStatus : std::uint8_t {
  kNvmeWriteFault = 0x80,
  kNvmeUnrecoveredReadError = 0x81,
  kNvmeEndToEndGuardCheckError = 0x82,
  kNvmeEndToEndApplicationTagCheckError = 0x83,
  kNvmeEndToEndReferenceTagCheckError = 0x84,
  kNvmeCompareFailure = 0x85,
  kNvmeAccessDenied = 0x86,
  kNvmeDeallocatedOrUnwrittenBlock = 0x87,
};
// clang-format on

// The status half-word of a status code, its type taken from the code's kind.
constexpr std::uint16_t NvmeStatusWord(NvmeGenericStatus code) { return MakeNvmeStatusWord(kNvmeTypeGeneric, code); }
constexpr std::uint16_t NvmeStatusWord(NvmeCommandSpecificStatus code) {
  return MakeNvmeStatusWord(kNvmeTypeCommandSpecific, code);
}
constexpr std::uint16_t NvmeStatusWord(NvmeMediaErrorStatus code) {
  return MakeNvmeStatusWord(kNvmeTypeMediaError, code);
}
static_assert(NvmeStatusWord(kNvmeInvalidLogPage) == 0x0212);
static_assert(NvmeStatusWordType(NvmeStatusWord(kNvmeUnrecoveredReadError)) == kNvmeTypeMediaError);
static_assert(NvmeStatusWordCode(NvmeStatusWord(kNvmeUnrecoveredReadError)) == kNvmeUnrecoveredReadError);

// Autonomous Power State Transition (feature 0Ch): the data is a table of 32 entries, one
// per power state; completion dword 0 of Get Features, and dword 11 of Set Features, carry
// the enable bit.
inline constexpr std::uint32_t kNvmeApstEnable = 0x1;
inline constexpr std::size_t kNvmeApstEntryCount = 32;
// One entry: the idle transition power state in bits 7:3, the idle time before it (in
// milliseconds) in bits 31:8, the rest reserved. An entry of zeros makes no transition.
struct NvmeApstEntry {
  std::uint8_t IdleTransitionPowerState;      // bits 7:3
  std::uint8_t IdleTimePriorToTransition[3];  // milliseconds, little-endian
  std::uint8_t Reserved[4];
};
static_assert(sizeof(NvmeApstEntry) == 8);
static_assert(offsetof(NvmeApstEntry, IdleTimePriorToTransition) == 1);
inline constexpr std::size_t kNvmeApstTableBytes = kNvmeApstEntryCount * sizeof(NvmeApstEntry);
static_assert(kNvmeApstTableBytes == 256);
inline constexpr std::size_t kNvmeApstIdleTimeBytes = sizeof(NvmeApstEntry::IdleTimePriorToTransition);

// Byte offset of entry i in the table.
constexpr std::size_t NvmeApstEntryOffset(std::size_t entry) { return sizeof(NvmeApstEntry) * entry; }
// The fields of an entry's low dword, and the low dword of an entry.
constexpr std::uint32_t NvmeApstTransitionState(std::uint32_t entry) { return entry >> 3 & 0x1Fu; }
constexpr std::uint32_t NvmeApstIdleTime(std::uint32_t entry) { return entry >> 8; }
constexpr std::uint32_t MakeNvmeApstEntry(std::uint32_t powerState, std::uint32_t idleMilliseconds) {
  return (powerState & 0x1Fu) << 3 | (idleMilliseconds & 0xFFFFFFu) << 8;
}
static_assert(NvmeApstTransitionState(MakeNvmeApstEntry(3, 100)) == 3);
static_assert(NvmeApstIdleTime(MakeNvmeApstEntry(3, 100)) == 100);

// Identify controller data: the fields the system reads or, simulating, writes.
struct NvmeIdentifyController {
  std::uint16_t Vid;  // PCI vendor
  std::uint16_t Ssvid;
  char SerialNumber[20];
  char ModelNumber[40];
  char FirmwareRevision[8];
  std::uint8_t Reserved72[188];
  std::uint8_t Frmw;  // firmware updates: bit 0 slot 1 read-only, 3:1 slots, 4 activation without reset
  std::uint8_t Lpa;   // log page attributes
  std::uint8_t Elpe;
  std::uint8_t Npss;
  std::uint8_t Avscc;
  std::uint8_t Apsta;  // bit 0: autonomous power state transitions supported
  std::uint8_t Reserved266[53];
  std::uint8_t Fwug;  // firmware update granularity in 4 KiB units; 0 not reported, FFh none
  std::uint8_t Reserved320[196];
  std::uint32_t Nn;  // number of namespaces
  std::uint8_t Reserved520[3576];
};
static_assert(sizeof(NvmeIdentifyController) == kNvmeDataBytes);
static_assert(offsetof(NvmeIdentifyController, SerialNumber) == 4);
static_assert(offsetof(NvmeIdentifyController, ModelNumber) == 24);
static_assert(offsetof(NvmeIdentifyController, FirmwareRevision) == 64);
static_assert(offsetof(NvmeIdentifyController, Frmw) == 260);
static_assert(offsetof(NvmeIdentifyController, Lpa) == 261);
static_assert(offsetof(NvmeIdentifyController, Apsta) == 265);
static_assert(offsetof(NvmeIdentifyController, Fwug) == 319);
static_assert(offsetof(NvmeIdentifyController, Nn) == 516);

inline constexpr std::uint8_t kNvmeFrmwSlot1ReadOnly = 0x01;
inline constexpr std::uint8_t kNvmeFrmwActivationWithoutReset = 0x10;
constexpr unsigned NvmeFirmwareSlotCount(std::uint8_t frmw) { return frmw >> 1 & 7u; }

struct NvmeLbaFormat {
  std::uint16_t MetadataSize;
  std::uint8_t DataSizeShift;  // LBADS: blocks of 2^n bytes
  std::uint8_t RelativePerformance;
};
static_assert(sizeof(NvmeLbaFormat) == 4);
static_assert(offsetof(NvmeLbaFormat, DataSizeShift) == 2);

// Identify namespace data: size and the block format in use.
struct NvmeIdentifyNamespace {
  std::uint64_t Nsze;  // size in blocks
  std::uint64_t Ncap;
  std::uint64_t Nuse;
  std::uint8_t Nsfeat;
  std::uint8_t Nlbaf;
  std::uint8_t Flbas;  // bits 3:0: the LBA format in use
  std::uint8_t Reserved27[101];
  NvmeLbaFormat Lbaf[16];
  std::uint8_t Reserved192[3904];
};
static_assert(sizeof(NvmeIdentifyNamespace) == kNvmeDataBytes);
static_assert(offsetof(NvmeIdentifyNamespace, Ncap) == 8);
static_assert(offsetof(NvmeIdentifyNamespace, Nuse) == 16);
static_assert(offsetof(NvmeIdentifyNamespace, Flbas) == 26);
static_assert(offsetof(NvmeIdentifyNamespace, Lbaf) == 128);

// The byte offset in identify namespace data of the block size shift of the format in use.
constexpr std::size_t NvmeLbaDataSizeShiftOffset(std::uint8_t flbas) {
  return offsetof(NvmeIdentifyNamespace, Lbaf) + sizeof(NvmeLbaFormat) * (flbas & 0x0Fu) +
         offsetof(NvmeLbaFormat, DataSizeShift);
}

// Firmware Slot Information (log 03h): active slot in bits 2:0 of the first byte, the slot
// of the next reset in bits 6:4, then the revision of slots 1 to 7.
struct NvmeFirmwareSlotLog {
  std::uint8_t Afi;
  std::uint8_t Reserved1[7];
  char Revision[7][8];
  std::uint8_t Reserved64[448];
};
static_assert(sizeof(NvmeFirmwareSlotLog) == 512);
static_assert(offsetof(NvmeFirmwareSlotLog, Revision) == 8);
inline constexpr std::uint8_t kNvmeActiveSlotMask = 0x07;
constexpr unsigned NvmeNextResetSlot(std::uint8_t afi) { return afi >> 4 & 7u; }

// The SMART / Health Information log (02h): the fields the system reads; the 128-bit
// counters are little-endian, low half first.
struct NvmeSmartHealthLog {
  std::uint8_t CriticalWarning;
  std::uint8_t CompositeTemperature[2];  // kelvin
  std::uint8_t AvailableSpare;
  std::uint8_t AvailableSpareThreshold;
  std::uint8_t PercentageUsed;
  std::uint8_t Reserved6[26];
  std::uint8_t DataUnitsRead[16];
  std::uint8_t DataUnitsWritten[16];
  std::uint8_t HostReadCommands[16];
  std::uint8_t HostWriteCommands[16];
  std::uint8_t ControllerBusyTime[16];
  std::uint8_t PowerCycles[16];
  std::uint8_t PowerOnHours[16];
  std::uint8_t UnsafeShutdowns[16];
  std::uint8_t MediaErrors[16];
  std::uint8_t ErrorLogEntries[16];
  std::uint8_t Reserved192[320];
};
static_assert(sizeof(NvmeSmartHealthLog) == kNvmeSmartHealthBytes);
static_assert(offsetof(NvmeSmartHealthLog, CompositeTemperature) == 1);
static_assert(offsetof(NvmeSmartHealthLog, PercentageUsed) == 5);
static_assert(offsetof(NvmeSmartHealthLog, DataUnitsRead) == 32);
static_assert(offsetof(NvmeSmartHealthLog, PowerCycles) == 112);
static_assert(offsetof(NvmeSmartHealthLog, PowerOnHours) == 128);
static_assert(offsetof(NvmeSmartHealthLog, UnsafeShutdowns) == 144);
static_assert(offsetof(NvmeSmartHealthLog, MediaErrors) == 160);
static_assert(offsetof(NvmeSmartHealthLog, ErrorLogEntries) == 176);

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
// The version byte after the header of every RST request, pass-through and firmware alike.
inline constexpr std::uint8_t kRstRequestVersion = 1;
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

// The RST pass-through's completion area holds the NVMe completion entry as four dwords
// from offset 100: dword 0 (command specific) first, the status half-word in the upper
// half of dword 3 (offset 114). The request layer, the host interfaces, the simulated
// driver and every other stand-in for the driver read and write it there.
inline constexpr std::size_t kRstCompletionDword0Offset = offsetof(RstNvmePassThrough, Completion);
inline constexpr std::size_t kRstCompletionStatusOffset =
    offsetof(RstNvmePassThrough, Completion) + 3 * sizeof(std::uint32_t) + 2;
static_assert(kRstCompletionStatusOffset == 114);
// The pass-through without its data area: the data (of any length) follows at 168.
inline constexpr std::size_t kRstNvmeHeaderSize = offsetof(RstNvmePassThrough, Data);

// STORAGE_PROTOCOL_SPECIFIC_DATA: what a protocol-specific property query asks for and
// what the answer's descriptor repeats.
struct StorageProtocolSpecificData {
  std::uint32_t ProtocolType;  // 3 NVMe
  std::uint32_t DataType;      // 1 identify, 2 log page, 3 feature
  std::uint32_t ProtocolDataRequestValue;
  std::uint32_t ProtocolDataRequestSubValue;
  std::uint32_t ProtocolDataOffset;  // from the start of this block
  std::uint32_t ProtocolDataLength;
  std::uint32_t FixedProtocolReturnData;  // completion dword 0 of the command
  std::uint32_t ProtocolDataRequestSubValue2;
  std::uint32_t ProtocolDataRequestSubValue3;
  std::uint32_t ProtocolDataRequestSubValue4;
};
static_assert(sizeof(StorageProtocolSpecificData) == 40);
static_assert(offsetof(StorageProtocolSpecificData, ProtocolDataRequestValue) == 8);
static_assert(offsetof(StorageProtocolSpecificData, ProtocolDataOffset) == 16);
static_assert(offsetof(StorageProtocolSpecificData, ProtocolDataLength) == 20);
static_assert(offsetof(StorageProtocolSpecificData, FixedProtocolReturnData) == 24);

inline constexpr std::uint32_t kStorageAdapterProperty = 1;
inline constexpr std::uint32_t kStorageAdapterProtocolSpecificProperty = 49;
inline constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;
inline constexpr std::uint32_t kProtocolTypeNvme = 3;
inline constexpr std::uint32_t kNvmeDataTypeIdentify = 1;
inline constexpr std::uint32_t kNvmeDataTypeLogPage = 2;
inline constexpr std::uint32_t kNvmeDataTypeFeature = 3;

// The 48-byte input of a protocol-specific query: the query head, then the block; the
// answer starts with a descriptor of the same size and shape (version and size instead of
// the property and query type), and the data follows at 48.
struct StorageProtocolQuery {
  std::uint32_t PropertyId;
  std::uint32_t QueryType;
  StorageProtocolSpecificData Protocol;
};
static_assert(sizeof(StorageProtocolQuery) == 48);
static_assert(offsetof(StorageProtocolQuery, Protocol) == 8);
static_assert(offsetof(StorageProtocolQuery, Protocol) +
                  offsetof(StorageProtocolSpecificData, FixedProtocolReturnData) ==
              32);
inline constexpr std::size_t kProtocolQueryDataOffset = sizeof(StorageProtocolQuery);
// ProtocolDataOffset counts from the start of the block: the data sits right behind it.
inline constexpr std::uint32_t kProtocolDataOffsetInBlock = sizeof(StorageProtocolSpecificData);

// Head of STORAGE_ADAPTER_DESCRIPTOR: the adapter's largest transfer at 8.
struct StorageAdapterDescriptor {
  std::uint32_t Version;
  std::uint32_t Size;
  std::uint32_t MaximumTransferLength;
  std::uint32_t MaximumPhysicalPages;
  std::uint32_t AlignmentMask;
  std::uint8_t AdapterUsesPio;
  std::uint8_t AdapterScansDown;
  std::uint8_t CommandQueueing;
  std::uint8_t AcceleratedTransfer;
  std::uint8_t BusType;
  std::uint8_t Reserved;
  std::uint16_t BusMajorVersion;
  std::uint16_t BusMinorVersion;
  std::uint8_t SrbType;
  std::uint8_t AddressType;
};
static_assert(sizeof(StorageAdapterDescriptor) == 32);
static_assert(offsetof(StorageAdapterDescriptor, MaximumTransferLength) == 8);

// STORAGE_PROTOCOL_COMMAND values of an NVMe admin command.
inline constexpr std::uint32_t kProtocolCommandVersion = 1;
// The Length field: the structure's own size as the driver counts it (without the command).
inline constexpr std::uint32_t kProtocolCommandLength = 84;
inline constexpr std::uint32_t kProtocolCommandFlagAdapterRequest = 0x80000000;
inline constexpr std::uint32_t kProtocolCommandAdminCommand = 1;
inline constexpr std::size_t kProtocolCommandCommandOffset = sizeof(StorageProtocolCommand);
inline constexpr std::size_t kProtocolCommandDataOffset = kProtocolCommandCommandOffset + 64;
static_assert(offsetof(StorageProtocolCommand, FixedProtocolReturnData) == 64);
static_assert(offsetof(StorageProtocolCommand, DataFromDeviceBufferOffset) == 52);
static_assert(kProtocolCommandDataOffset == 144);

// The miniport firmware requests. Both drivers carry a request block after their header;
// the data it points at (offsets from the start of the request) is a download or an
// activate structure, the image bytes following the download structure.
inline constexpr char kFirmwareSignature[8] = {'F', 'I', 'R', 'M', 'W', 'A', 'R', 'E'};
inline constexpr std::uint32_t kFirmwareControlCode = 0x001B0780;     // in-box
inline constexpr std::uint32_t kRstFirmwareControlCode = 0xF0000040;  // RST
inline constexpr std::uint32_t kFirmwareFunctionDownload = 2;
inline constexpr std::uint32_t kFirmwareFunctionActivate = 3;
inline constexpr std::uint32_t kFirmwareFlagController = 1;
// Versions of the request block and of the structures its data holds.
inline constexpr std::uint32_t kFirmwareRequestBlockVersion = 1;
inline constexpr std::uint32_t kFirmwareDownloadVersion = 1;
inline constexpr std::uint32_t kFirmwareDownloadV2Version = 2;
inline constexpr std::uint32_t kFirmwareActivateVersion = 1;
// The RST download names no slot: the slot is chosen when the image is activated.
inline constexpr std::uint8_t kRstFirmwareAnySlot = 0xFF;

struct FirmwareRequestBlock {
  std::uint32_t Version;
  std::uint32_t Size;
  std::uint32_t Function;
  std::uint32_t Flags;
  std::uint32_t DataBufferOffset;
  std::uint32_t DataBufferLength;
};
static_assert(sizeof(FirmwareRequestBlock) == 24);

struct FirmwareDownload {
  std::uint32_t Version;  // 1
  std::uint32_t Size;     // 24
  std::uint64_t Offset;
  std::uint64_t BufferSize;
};
static_assert(sizeof(FirmwareDownload) == 24);

struct FirmwareDownloadV2 {
  std::uint32_t Version;  // 2
  std::uint32_t Size;     // 32
  std::uint64_t Offset;
  std::uint64_t BufferSize;
  std::uint8_t Slot;
  std::uint8_t Reserved[7];
};
static_assert(sizeof(FirmwareDownloadV2) == 32);

struct FirmwareActivate {
  std::uint32_t Version;  // 1
  std::uint32_t Size;     // 12
  std::uint8_t SlotToActivate;
  std::uint8_t Reserved[3];
};
static_assert(sizeof(FirmwareActivate) == 12);

// In-box: header, request block, four bytes to align, then the data at 56.
struct InboxFirmwareRequest {
  CsmiIoctlHeader Header;
  FirmwareRequestBlock Request;
  std::uint32_t Reserved;
};
static_assert(sizeof(InboxFirmwareRequest) == 56);
static_assert(offsetof(InboxFirmwareRequest, Request) == 28);
inline constexpr std::size_t kInboxFirmwareDataOffset = sizeof(InboxFirmwareRequest);
inline constexpr std::size_t kInboxFirmwareImageOffset = kInboxFirmwareDataOffset + sizeof(FirmwareDownload);
static_assert(kInboxFirmwareImageOffset == 80);

// RST: header, version and path number, request block, then the data at 56.
struct RstFirmwareRequest {
  CsmiIoctlHeader Header;
  std::uint8_t Version;
  std::uint8_t PathId;
  std::uint16_t Reserved;
  FirmwareRequestBlock Request;
};
static_assert(sizeof(RstFirmwareRequest) == 56);
static_assert(offsetof(RstFirmwareRequest, PathId) == 29);
static_assert(offsetof(RstFirmwareRequest, Request) == 32);
inline constexpr std::size_t kRstFirmwareDataOffset = sizeof(RstFirmwareRequest);
inline constexpr std::size_t kRstFirmwareImageOffset = kRstFirmwareDataOffset + sizeof(FirmwareDownloadV2);
static_assert(kRstFirmwareImageOffset == 88);

}  // namespace flox::platform::wire
