/*
 * Sends a request over the route its transport names and turns the outcome into a command code. A
 * route checks its inputs, opens its own handle, sends, closes, and only then looks at the answer.
 * The ATA and SAT routes wait in IssueAndWait with a time limit, while the CSMI and NVMe routes
 * pass no overlapped structure. The identify methods build their command inside the request and
 * then enter the same routes, so the request object carries input, returned data and byte count
 * alike.
 */
#include "ata/IoctlWin32.h"

#include <algorithm>
#include <cstring>

#include "ata/CsmiFrame.h"
#include "ata/DeviceControl.h"
#include "ata/DeviceOpen.h"
#include "ata/DeviceStatus.h"
#include "ata/SatTranslation.h"
#include "platform/Platform.h"
#include "platform/wire/Ata.h"
#include "platform/wire/Csmi.h"
#include "platform/wire/Identify.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"
#include "platform/wire/Scsi.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kIdentifyTimeoutSeconds = 10;
// A drive that answered IDENTIFY has put at least one character into its serial number.
constexpr std::size_t kSerialNumberFirstByte = wire::kIdentifySerialOffset;
static_assert(static_cast<std::size_t>(CCMD_Param::kAtaDataSize) >= wire::kIdentifyPageSize,
              "the request's data hold one identify page");

// Offset of the 16-bit NVMe status half (phase bit and status) that each NVMe request
// returns.
constexpr std::size_t kProtocolCommandStatusOffset = offsetof(wire::StorageProtocolCommand, ErrorCode);
constexpr std::size_t kRstCompletionStatusOffset = wire::kRstCompletionStatusOffset;

constexpr std::uint32_t kRstTimeoutSeconds = 10;

// The caller must have made sure that two bytes at statusOffset lie inside the buffer, as
// SendNvmeCommand does before it sends.
bool HasNvmeError(const std::uint8_t* buffer, std::size_t statusOffset) {
  return wire::NvmeStatusWordFailed(wire::ReadLe16(buffer + statusOffset));
}

// The defaults describe success, so a request that completes at once only needs its byte count
// filled in.
struct OverlappedOutcome {
  std::int32_t code = CMD_OK;
  std::uint32_t lastError = platform::win32::kSuccess;
  std::uint32_t bytesReturned = 0;
};

// Sends one overlapped request whose buffer serves as input and output, and waits for it
// up to timeoutSeconds. A request that is still running when the wait gives up (or whose
// wait fails) is cancelled, and only returns once the stack has let go of the buffer, so
// the caller may free it.
OverlappedOutcome IssueAndWait(platform::Handle handle, std::uint32_t controlCode, void* buffer, std::uint32_t size,
                               std::uint32_t timeoutSeconds) {
  platform::IStorageStack& storage = platform::Storage();
  OverlappedOutcome outcome;
  // This structure lives in the function's frame, so no path may return while the request is
  // pending; hence the cancelling in the timeout and failure branches.
  platform::Overlapped overlapped {};
  const platform::IoResult io = SendDeviceControl(handle, controlCode, buffer, size, buffer, size, &overlapped);
  outcome.bytesReturned = io.bytesReturned;
  if (io.ok) return outcome;

  outcome.code = CMD_ERR_IOCTL;
  outcome.lastError = io.lastError;
  // With any error other than "pending" no request is running, so there is nothing to wait for or
  // cancel.
  if (io.lastError != platform::win32::kIoPending) return outcome;

  // 0xFFFFFFFF would mean "forever" to the wait.
  const std::uint32_t milliseconds =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t {timeoutSeconds} * 1000, 0xFFFFFFFEu));
  // The limit above is computed in 64 bits: 10 seconds give 10000 ms, while 4294968 seconds would
  // exceed 32 bits and are capped.
  std::uint32_t bytes = 0;
  std::uint32_t waitError = platform::win32::kSuccess;
  switch (storage.Wait(handle, overlapped, milliseconds, bytes, waitError)) {
    case platform::WaitResult::Signalled:
      // Completion replaces the pending error stored above, and the byte count comes from the wait
      // because the one from the call was taken before the transfer ended.
      outcome.code = CMD_OK;
      outcome.lastError = platform::win32::kSuccess;
      outcome.bytesReturned = bytes;
      break;
    case platform::WaitResult::TimedOut:
      outcome.code = CMD_ERR_TIMEOUT;  // the last error stays ERROR_IO_PENDING
      storage.CancelAndWait(handle, overlapped);
      break;
    case platform::WaitResult::Failed:
      outcome.code = CMD_ERR_IOCTL;
      outcome.lastError = waitError;
      storage.CancelAndWait(handle, overlapped);
      break;
  }
  return outcome;
}

// The handle of an NVMe storage request: the request's SCSI port, or its physical drive
// without overlapped I/O.
platform::Handle OpenForNvmeRequest(const CCMD_Param& request, bool onScsiPort) {
  if (onScsiPort) return OpenScsiPort(request.scsiPort);
  // The NVMe senders pass no overlapped structure, so their handle must not be opened for
  // overlapped I/O.
  return OpenPhysicalDrive(request.physicalDriveNo, 0);
}

}  // namespace

// Nothing here reaches the storage stack: a transfer already under way is not stopped by this
// call.
std::int32_t CIOCTLWin32::CancelRequest(CCMD_Param& request) {
  request.resultCode = CMD_ERR_CANCELLED;
  request.Release();
  return CMD_ERR_CANCELLED;
}

// Returning the code lets a failing path record and return in one statement. The routes store
// nothing here on success, so the returned code, not resultCode, tells how the latest call went.
std::int32_t CIOCTLWin32::ReportError(CCMD_Param& request, std::int32_t code, std::int32_t win32Error) {
  request.resultCode = code;
  request.win32Error = win32Error;
  return code;
}

std::int32_t CIOCTLWin32::SendRequest(CCMD_Param& request) {
  switch (request.transport) {
    case TRANSPORT_ATA_PT: return AtaPassThrough(request);
    case TRANSPORT_SCSI_SAT: return SatPassThrough(request);
    case TRANSPORT_CSMI: return SendCsmiStpPassThrough(request);
    // The NVMe transports share one sender because the request kind, not the transport, selects
    // the control code.
    case TRANSPORT_NVME_INBOX:
    case TRANSPORT_NVME_IRST:
    case TRANSPORT_NVME_RAID: return SendNvmeRequest(request);
    default: return ReportError(request, CMD_ERR_TRANSPORT, 0);
  }
}

std::int32_t CIOCTLWin32::SendNvmeRequest(CCMD_Param& request) {
  switch (request.nvmeRequestKind) {
    case kNvmeRequestStorageQuery: return StorageQuery(request);
    case kNvmeRequestProtocolCommand: return StorageProtocolCommand(request);
    case kNvmeRequestRstMiniport: return RstMiniportRequest(request);
    default: return ReportError(request, CMD_ERR_NVME_KIND, 0);
  }
}

// The record is input and output at once: the returned registers replace CurrentTaskFile, so the
// slot that held the command holds the drive's status afterwards. A status of 0x50 gives CMD_OK;
// 0x51 has ERR set and gives CMD_ERR_DEVICE.
std::int32_t CIOCTLWin32::AtaPassThrough(CCMD_Param& request) {
  if (request.ataRecord == nullptr) return ReportError(request, CMD_ERR_NOMEM, 0);
  if (request.physicalDriveNo < 0) return ReportError(request, CMD_ERR_OPEN, 0);
  DeviceHandle drive(OpenPhysicalDrive(request.physicalDriveNo, 1));
  if (!drive.IsValid()) return ReportError(request, CMD_ERR_OPEN, 0);

  wire::AtaPassThroughDirect& record = *request.ataRecord;
  const OverlappedOutcome outcome =
      IssueAndWait(drive.Get(), platform::ioctl::kAtaPassThroughDirect, &record, sizeof(record), record.TimeOutValue);
  drive.Close();
  request.bytesReturned = outcome.bytesReturned;

  std::int32_t code = outcome.code;
  // The slot is read only after a completed request. Otherwise it may still hold the opcode, and
  // IDENTIFY's 0xEC has the DRQ bit (0x08) set, which would hide a timeout behind a device error.
  if (code == CMD_OK) code = JudgeAtaStatus(record.CurrentTaskFile[wire::kTfCommand]);
  // When the drive itself reports the failure, the system error stored is success, because the I/O
  // call did complete.
  if (code != CMD_OK) ReportError(request, code, static_cast<std::int32_t>(outcome.lastError));
  return code;
}

// Runs like AtaPassThrough, but with the record wrapped: BuildSatRequest copies registers and
// timeout into a SCSI request that points to the record's own data buffer, and JudgeSatAnswer
// writes returned registers back into the record.
std::int32_t CIOCTLWin32::SatPassThrough(CCMD_Param& request) {
  // Only the open failure is recorded in the request; every other outcome is returned.
  if (request.ataRecord == nullptr) return CMD_ERR_NOMEM;
  if (request.physicalDriveNo < 0) return ReportError(request, CMD_ERR_OPEN, 0);
  DeviceHandle drive(OpenPhysicalDrive(request.physicalDriveNo, 1));
  if (!drive.IsValid()) return ReportError(request, CMD_ERR_OPEN, 0);

  wire::AtaPassThroughDirect& record = *request.ataRecord;
  wire::ScsiPassThroughDirectWithSense sat = sat::BuildSatRequest(record);
  const OverlappedOutcome outcome =
      IssueAndWait(drive.Get(), platform::ioctl::kScsiPassThroughDirect, &sat, sizeof(sat), record.TimeOutValue);
  drive.Close();
  request.bytesReturned = outcome.bytesReturned;
  // Status and sense are judged only after a completed request; before that they hold no answer
  // from the device.
  if (outcome.code != CMD_OK) return outcome.code;
  return sat::JudgeSatAnswer(sat, record);
}

// The frame is sized from DataTransferLength, so that field must be set before the call. No wait
// with a time limit happens here, unlike on the other two ATA routes.
std::int32_t CIOCTLWin32::SendCsmiStpPassThrough(CCMD_Param& request) {
  if (request.ataRecord == nullptr) return ReportError(request, CMD_ERR_NOMEM, 0);
  if (request.scsiPort < 0) return ReportError(request, CMD_ERR_OPEN, 0);
  DeviceHandle port(OpenScsiPort(request.scsiPort));
  if (!port.IsValid()) return ReportError(request, CMD_ERR_OPEN, 0);

  wire::AtaPassThroughDirect& record = *request.ataRecord;
  csmi::StpFrame frame = csmi::AllocateStpFrame(record.DataTransferLength);
  // A frame that cannot be allocated and one that cannot be filled give the same code, and in both
  // cases nothing has been sent.
  if (!frame.IsAllocated() || !csmi::FillStpFrame(record, request.sasAddress.data(), frame.Span())) {
    return ReportError(request, CMD_ERR_NOMEM, 0);
  }
  const platform::IoResult io = SendDeviceControl(port.Get(), platform::ioctl::kScsiMiniport, frame.bytes.get(),
                                                  frame.size, frame.bytes.get(), frame.size, nullptr);
  port.Close();
  request.bytesReturned = io.bytesReturned;
  // The miniport's own error code is not kept: the RAID search only tells routes apart.
  if (!io.ok) return ReportError(request, CMD_ERR_IOCTL, 0);
  const std::int32_t code = csmi::JudgeStpAnswer(frame.Span(), record);
  if (code != CMD_OK) ReportError(request, code, 0);
  return code;
}

// CMD_OK only means that the control call succeeded. The content of the out-buffer is not
// examined, so the caller has to judge it together with bytesReturned.
std::int32_t CIOCTLWin32::StorageQuery(CCMD_Param& request) {
  if (request.inBuffer == nullptr || request.outBuffer == nullptr) {
    return ReportError(request, CMD_ERR_NOMEM, 0);
  }
  DeviceHandle device(OpenForNvmeRequest(request, request.useScsiPort == 1));
  if (!device.IsValid()) return ReportError(request, CMD_ERR_OPEN, 0);
  const platform::IoResult io =
      SendDeviceControl(device.Get(), platform::ioctl::kStorageQueryProperty, request.inBuffer,
                        static_cast<std::uint32_t>(request.inBufferSize), request.outBuffer,
                        static_cast<std::uint32_t>(request.outBufferSize), nullptr);
  device.Close();
  request.bytesReturned = io.bytesReturned;
  if (!io.ok) return ReportError(request, CMD_ERR_IOCTL, static_cast<std::int32_t>(io.lastError));
  return CMD_OK;
}

std::int32_t CIOCTLWin32::StorageProtocolCommand(CCMD_Param& request) {
  return SendNvmeCommand(request, platform::ioctl::kStorageProtocolCommand, kProtocolCommandStatusOffset,
                         request.useScsiPort == 1);
}

std::int32_t CIOCTLWin32::RstMiniportRequest(CCMD_Param& request) {
  // The last argument forces the SCSI port, whatever useScsiPort says.
  return SendNvmeCommand(request, platform::ioctl::kScsiMiniport, kRstCompletionStatusOffset, true);
}

std::int32_t CIOCTLWin32::SendNvmeCommand(CCMD_Param& request, std::uint32_t controlCode, std::size_t statusOffset,
                                          bool onScsiPort) {
  // A buffer too short to hold the status has nothing to judge.
  if (request.inBuffer == nullptr ||
      request.inBufferSize < static_cast<std::int32_t>(statusOffset + sizeof(std::uint16_t))) {
    return ReportError(request, CMD_ERR_NOMEM, 0);
  }
  DeviceHandle device(OpenForNvmeRequest(request, onScsiPort));
  if (!device.IsValid()) return ReportError(request, CMD_ERR_OPEN, 0);
  // The signed size check above has turned away zero and negative sizes, so this cast cannot
  // produce a huge length.
  const auto size = static_cast<std::uint32_t>(request.inBufferSize);
  const platform::IoResult io =
      SendDeviceControl(device.Get(), controlCode, request.inBuffer, size, request.inBuffer, size, nullptr);
  device.Close();
  request.bytesReturned = io.bytesReturned;
  if (!io.ok) return ReportError(request, CMD_ERR_IOCTL, static_cast<std::int32_t>(io.lastError));
  // Success has two levels: the driver call can succeed while the NVMe status it wrote into the
  // buffer reports a failed command. There is no system error to store in that case.
  if (HasNvmeError(request.inBuffer, statusOffset)) {
    return ReportError(request, CMD_ERR_NVME_STATUS, 0);
  }
  return CMD_OK;
}

// Builds the whole request locally, copies it over the in-buffer and sends it. The data area
// starts at 168 and holds 4096 bytes, which ends exactly at the request size of 4264; the
// assertions tie these constants to the structure.
std::int32_t CIOCTLWin32::RstIdentifyController(CCMD_Param& request) {
  if (!request.AllocRequestBuffer(kRequestInBuffer, kRstRequestSize)) {
    return ReportError(request, CMD_ERR_NOMEM, 0);
  }
  static_assert(sizeof(wire::RstNvmePassThrough) == kRstRequestSize);
  static_assert(offsetof(wire::RstNvmePassThrough, Data) == kRstDataOffset);
  wire::RstNvmePassThrough rst {};
  rst.Header.HeaderLength = sizeof(wire::CsmiIoctlHeader);
  std::memcpy(rst.Header.Signature, wire::kRstNvmeSignature, sizeof(wire::kRstNvmeSignature));
  rst.Header.Timeout = kRstTimeoutSeconds;
  rst.Header.ControlCode = wire::kRstNvmePassThroughControlCode;
  // The length counts only what follows the header: with a 28-byte header that is 4264 - 28 =
  // 4236.
  rst.Header.Length = kRstRequestSize - sizeof(wire::CsmiIoctlHeader);
  rst.Version = wire::kRstRequestVersion;
  rst.PathId = static_cast<std::uint8_t>(request.scsiBus & 0xFF);
  rst.Command[0] = wire::kNvmeOpIdentify;  // dword 0: opcode in its low byte
  rst.Command[1] = 0;                      // namespace
  rst.Command[10] = wire::kNvmeIdentifyControllerData;
  rst.DataOffset = kRstDataOffset;
  rst.DataLength = kRstDataLength;
  std::memcpy(request.inBuffer, &rst, sizeof(rst));
  // RstMiniportRequest opens the port in any case; the flag makes the request itself describe the
  // route taken.
  request.useScsiPort = 1;
  return RstMiniportRequest(request);
}

std::int32_t CIOCTLWin32::IdentifyByAta(CCMD_Param& request) { return Identify(request, &CIOCTLWin32::AtaPassThrough); }

std::int32_t CIOCTLWin32::IdentifyBySat(CCMD_Param& request) { return Identify(request, &CIOCTLWin32::SatPassThrough); }

std::int32_t CIOCTLWin32::IdentifyByCsmi(CCMD_Param& request) {
  return Identify(request, &CIOCTLWin32::SendCsmiStpPassThrough);
}

// One setup and one verdict serve three routes, passed in as a member pointer. Data buffer and
// transfer length are not set here; they stay as PrepareAtaRecord left them.
std::int32_t CIOCTLWin32::Identify(CCMD_Param& request, Route route) {
  if (!request.PrepareAtaRecord()) return ReportError(request, CMD_ERR_NOMEM, 0);
  wire::AtaPassThroughDirect& record = *request.ataRecord;
  record.Length = sizeof(wire::AtaPassThroughDirect);
  record.AtaFlags = wire::kAtaFlagsDataIn;
  record.TimeOutValue = kIdentifyTimeoutSeconds;
  // Routes write returned registers into the record, so both task files are cleared to keep an
  // earlier answer out of this command.
  std::memset(record.PreviousTaskFile, 0, sizeof(record.PreviousTaskFile));
  std::memset(record.CurrentTaskFile, 0, sizeof(record.CurrentTaskFile));
  record.CurrentTaskFile[wire::kTfCount] = 1;
  record.CurrentTaskFile[wire::kTfDevice] = wire::kAtaDeviceLba;
  record.CurrentTaskFile[wire::kTfCommand] = wire::kAtaIdentifyDevice;

  const std::int32_t code = (this->*route)(request);
  // The data decide: a drive that delivered a serial number has answered, whatever the
  // route said about the registers (SAT bridges often return no status descriptor).
  const std::uint8_t* data = request.AtaData();
  // The test depends on byte 20 being zero before the route ran; data left from an earlier answer
  // would count as a new one.
  const bool answered = data != nullptr && data[kSerialNumberFirstByte] != 0;
  if (answered) return CMD_OK;
  // Only a route that claimed success gets the empty-identify code; a failed route keeps its own,
  // more specific one.
  if (code == CMD_OK) return ReportError(request, CMD_ERR_EMPTY_IDENTIFY, 0);
  return code;
}

}  // namespace flox
