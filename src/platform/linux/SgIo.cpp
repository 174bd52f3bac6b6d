#include "platform/linux/SgIo.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "platform/wire/Sat.h"

namespace flox::platform::linux_ {
namespace {

// Only commands without data ask for their registers (CK_COND): their registers are their
// answer. A data command is judged by SCSI status and sense, because with CK_COND the
// kernel can report a PIO data-in command whose data all arrived as ABORTED COMMAND with a
// stale DRQ. EXTEND follows the record's 48-bit flag.
constexpr sat::CdbOptions kSgIoRoute {.checkConditionWithData = false, .extendFor48Bit = true};

// Host and driver codes of the SG_IO header.
constexpr std::uint16_t kHostTimeOut = 0x03;    // DID_TIME_OUT
constexpr std::uint16_t kDriverTimeout = 0x06;  // DRIVER_TIMEOUT
constexpr std::uint16_t kDriverSense = 0x08;    // DRIVER_SENSE: only says sense was written

std::uint32_t TimeoutMilliseconds(std::uint32_t seconds) {
  constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max() / 1000;
  return std::min(seconds, kLargest) * 1000;
}

// 0 when the request went through the host and the driver; otherwise why it did not.
std::uint32_t TransportFailure(const sg_io_hdr& header) {
  const unsigned driver = header.driver_status & 0x0F;  // old kernels add advice above
  if (header.host_status == kHostTimeOut || driver == kDriverTimeout) return win32::kSemTimeout;
  if (header.host_status != 0 || (driver != 0 && driver != kDriverSense)) return win32::kIoDevice;
  return 0;
}

std::uint32_t CheckDataBuffer(std::uint32_t length, const void* buffer, std::uint32_t maxTransferBytes) {
  if (length != 0 && buffer == nullptr) return win32::kInvalidParameter;
  if (maxTransferBytes != 0 && length > maxTransferBytes) return win32::kInvalidParameter;
  return 0;
}

void Prepare(SgRequest& request, int direction, std::uint32_t length, void* buffer, std::uint8_t cdbLength,
             std::uint8_t senseBytes, std::uint32_t timeoutSeconds) {
  sg_io_hdr& header = request.header;
  header = sg_io_hdr {};
  header.interface_id = 'S';
  header.dxfer_direction = direction;
  header.cmd_len = cdbLength;
  header.mx_sb_len = senseBytes;
  header.dxfer_len = length;
  header.dxferp = length != 0 ? buffer : nullptr;
  header.cmdp = request.cdb.data();
  header.sbp = request.sense.data();
  header.timeout = TimeoutMilliseconds(timeoutSeconds);
}

std::span<const std::uint8_t> SenseWritten(const SgRequest& request) {
  const std::size_t written = std::min(request.header.sb_len_wr, request.header.mx_sb_len);
  return std::span<const std::uint8_t>(request.sense).first(written);
}

}  // namespace

std::uint32_t BuildAtaRequest(const wire::AtaPassThroughDirect& record, std::uint32_t maxTransferBytes,
                              SgRequest& request) {
  if (record.Length != sizeof(wire::AtaPassThroughDirect)) return win32::kInvalidParameter;
  const bool in = (record.AtaFlags & wire::kAtaFlagsDataIn) != 0 && record.DataTransferLength != 0;
  const bool out = !in && (record.AtaFlags & wire::kAtaFlagsDataOut) != 0 && record.DataTransferLength != 0;
  const std::uint32_t length = in || out ? record.DataTransferLength : 0;
  if (const std::uint32_t refused = CheckDataBuffer(length, record.DataBuffer, maxTransferBytes)) {
    return refused;
  }

  const sat::Direction direction = in ? sat::Direction::In : out ? sat::Direction::Out : sat::Direction::None;
  request.cdb = sat::BuildAtaPassThrough16(record, {direction, length != 0}, kSgIoRoute);
  const int sgDirection = in ? SG_DXFER_FROM_DEV : out ? SG_DXFER_TO_DEV : SG_DXFER_NONE;
  Prepare(request, sgDirection, length, record.DataBuffer, 16, kAtaSenseBytes, record.TimeOutValue);
  return 0;
}

IoResult FinishAtaRequest(const SgRequest& request, wire::AtaPassThroughDirect& record) {
  const sg_io_hdr& header = request.header;
  if (const std::uint32_t failure = TransportFailure(header)) return {false, 0, failure};

  const std::span<const std::uint8_t> sense = SenseWritten(request);
  const sat::SatAnswer answer = sat::ReadSatAnswer(header.status, sense, sense.size());
  const std::optional<sat::ReturnedRegisters>& registers = answer.sense.registers;
  switch (answer.verdict) {
    case sat::Verdict::NoAnswer:
      // No answer of the drive came back; a busy target reads as not ready.
      if ((header.status & wire::kScsiStatusMask) == wire::kScsiStatusBusy) return {false, 0, win32::kNotReady};
      return {false, 0, win32::kIoDevice};
    case sat::Verdict::SenseError:
      // The drive's own ERR accounts for the failure: its registers go up, and the command
      // layer reads the failure from them. Any other failure the kernel or the translation
      // reports is a failed call, also when the registers show no error: a command that
      // moved data must never count as done when its data may be missing.
      if (registers && (registers->status & wire::kAtaStatusErr) != 0) break;
      if (answer.sense.senseKey == wire::kSenseKeyIllegalRequest) return {false, 0, win32::kInvalidFunction};
      if (answer.sense.senseKey == wire::kSenseKeyNotReady) return {false, 0, win32::kNotReady};
      return {false, 0, win32::kIoDevice};
    case sat::Verdict::Completed: break;
  }

  if (registers) {
    sat::WriteRegisters(*registers, record);
  } else {
    record.CurrentTaskFile[wire::kTfFeatures] = 0;
    record.CurrentTaskFile[wire::kTfCommand] = wire::kAtaStatusGood;
  }
  return {true, sizeof(wire::AtaPassThroughDirect), 0};
}

std::uint32_t BuildScsiRequest(const wire::ScsiPassThroughDirect& sptd, std::uint32_t outSize,
                               std::uint32_t maxTransferBytes, SgRequest& request) {
  constexpr std::uint32_t kRecordSize = sizeof(wire::ScsiPassThroughDirect);
  if (sptd.Length != kRecordSize || outSize < kRecordSize) return win32::kInvalidParameter;
  if (sptd.CdbLength == 0 || sptd.CdbLength > request.cdb.size()) return win32::kInvalidParameter;
  if (sptd.SenseInfoLength != 0 && (sptd.SenseInfoOffset < kRecordSize || sptd.SenseInfoOffset > outSize ||
                                    sptd.SenseInfoLength > outSize - sptd.SenseInfoOffset)) {
    return win32::kInvalidParameter;
  }
  int direction = SG_DXFER_NONE;
  switch (sptd.DataIn) {
    case wire::kScsiIoctlDataIn: direction = SG_DXFER_FROM_DEV; break;
    case wire::kScsiIoctlDataOut: direction = SG_DXFER_TO_DEV; break;
    case wire::kScsiIoctlDataUnspecified: break;
    default: return win32::kInvalidParameter;
  }
  const std::uint32_t length = direction == SG_DXFER_NONE ? 0 : sptd.DataTransferLength;
  if (length == 0) direction = SG_DXFER_NONE;
  if (const std::uint32_t refused = CheckDataBuffer(length, sptd.DataBuffer, maxTransferBytes)) {
    return refused;
  }
  request.cdb.fill(0);
  std::memcpy(request.cdb.data(), sptd.Cdb, sptd.CdbLength);
  Prepare(request, direction, length, sptd.DataBuffer, sptd.CdbLength, sptd.SenseInfoLength, sptd.TimeOutValue);
  return 0;
}

IoResult FinishScsiRequest(const SgRequest& request, wire::ScsiPassThroughDirect sptd, std::uint8_t* out) {
  const sg_io_hdr& header = request.header;
  if (const std::uint32_t failure = TransportFailure(header)) return {false, 0, failure};

  const std::span<const std::uint8_t> sense = SenseWritten(request);
  sptd.ScsiStatus = header.status;
  sptd.SenseInfoLength = static_cast<std::uint8_t>(sense.size());
  if (header.dxfer_len != 0) {
    const std::uint32_t missing =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(header.resid, 0)), header.dxfer_len);
    sptd.DataTransferLength = header.dxfer_len - missing;
  }
  std::memcpy(out, &sptd, sizeof(sptd));
  if (!sense.empty()) std::memcpy(out + sptd.SenseInfoOffset, sense.data(), sense.size());
  const std::uint32_t bytes =
      sense.empty() ? sizeof(sptd) : sptd.SenseInfoOffset + static_cast<std::uint32_t>(sense.size());
  return {true, bytes, 0};
}

}  // namespace flox::platform::linux_
