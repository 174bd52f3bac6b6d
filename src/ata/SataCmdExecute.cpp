// CSataCmd::Execute and its three transports.
#include "ata/CsmiFrame.h"
#include "ata/DeviceControl.h"
#include "ata/DeviceOpen.h"
#include "ata/DeviceStatus.h"
#include "ata/SatTranslation.h"
#include "ata/SataCmd.h"
#include "log/LogFile.h"
#include "platform/wire/Ata.h"
#include "platform/wire/Scsi.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kAtaRecordSize = sizeof(wire::AtaPassThroughDirect);
constexpr std::uint32_t kSatRequestSize = sizeof(wire::ScsiPassThroughDirectWithSense);

// Every transport sends one buffer that the driver reads and fills in place.
platform::IoResult SendInPlace(const DeviceHandle& device, std::uint32_t controlCode, void* buffer,
                               std::uint32_t size) {
  return SendDeviceControl(device.Get(), controlCode, buffer, size, buffer, size, nullptr);
}

}  // namespace

std::int32_t CSataCmd::Execute() {
  result_ = 0;
  win32Error_ = 0;
  bytesReturned_ = 0;
  // The transports overwrite the command byte with the returned status.
  const unsigned command = record_.CurrentTaskFile[wire::kTfCommand];

  switch (transport_) {
    case TRANSPORT_ATA_PT: ExecuteAtaPassThrough(); break;
    case TRANSPORT_SCSI_SAT: ExecuteScsiSat(); break;
    case TRANSPORT_CSMI: ExecuteCsmi(); break;
    default: errorCode_ = CMD_ERR_TRANSPORT; break;
  }
  if (errorCode_ != CMD_OK) result_ = 0;

  if (result_ == 0) {
    WriteLog(L"CMD(%04x) FAIL!! : ErrorCode(%d),GetLastError(%d)", command, errorCode_, win32Error_);
  }
  return result_;
}

bool CSataCmd::TakeIoResult(const platform::IoResult& io) {
  bytesReturned_ = io.bytesReturned;
  result_ = io.ok ? 1 : 0;
  if (io.ok) return true;
  win32Error_ = static_cast<std::int32_t>(io.lastError);
  errorCode_ = CMD_ERR_IOCTL;
  return false;
}

void CSataCmd::ExecuteAtaPassThrough() {
  if (physicalDriveNo_ < 0) {
    errorCode_ = CMD_ERR_NO_DRIVE;
    return;
  }
  DeviceHandle drive(OpenPhysicalDrive(physicalDriveNo_, 1));
  if (!drive.IsValid()) {
    errorCode_ = CMD_ERR_OPEN;
    return;
  }
  if (!TakeIoResult(SendInPlace(drive, platform::ioctl::kAtaPassThroughDirect, &record_, kAtaRecordSize))) {
    return;
  }
  errorCode_ = JudgeAtaStatus(record_.CurrentTaskFile[wire::kTfCommand]);
}

void CSataCmd::ExecuteScsiSat() {
  if (physicalDriveNo_ < 0) {
    errorCode_ = CMD_ERR_NO_DRIVE;
    return;
  }
  DeviceHandle drive(OpenPhysicalDrive(physicalDriveNo_, 0));
  if (!drive.IsValid()) {
    errorCode_ = CMD_ERR_OPEN;
    return;
  }
  wire::ScsiPassThroughDirectWithSense request = sat::BuildSatRequest(record_);
  if (!TakeIoResult(SendInPlace(drive, platform::ioctl::kScsiPassThroughDirect, &request, kSatRequestSize))) {
    return;
  }
  errorCode_ = sat::JudgeSatAnswer(request, record_);
}

void CSataCmd::ExecuteCsmi() {
  if (physicalDriveNo_ < 0 || scsiPort_ < 0) {
    errorCode_ = CMD_ERR_NO_DRIVE;
    return;
  }
  DeviceHandle port(OpenScsiPort(scsiPort_));
  if (!port.IsValid()) {
    errorCode_ = CMD_ERR_OPEN;
    return;
  }
  csmi::StpFrame frame = csmi::AllocateStpFrame(record_.DataTransferLength);
  if (!frame.IsAllocated()) {
    errorCode_ = CMD_ERR_NOMEM;
    return;
  }
  csmi::FillStpFrame(record_, sasAddress_.data(), frame.Span());
  const platform::IoResult io = SendInPlace(port, platform::ioctl::kScsiMiniport, frame.bytes.get(), frame.size);
  port.Close();
  if (!TakeIoResult(io)) return;
  errorCode_ = csmi::JudgeStpAnswer(frame.Span(), record_);
}

}  // namespace flox
