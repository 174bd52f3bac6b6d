/*
 * Records the computer's drives as machine-file text and writes it to the file the options name.
 * CaptureMachine takes the drives' lock and checks access before CaptureMachineText installs the
 * machine's services and goes through the drives. Each drive passes through CaptureDrive, which
 * sends its commands one at a time through ReadPage and leaves a page empty when its command
 * fails. A drive that cannot be read therefore still gets its entry.
 */
#include "machines/MachineCapture.h"

#include <algorithm>

#include "app/CommandLine.h"
#include "ata/AtaCommands.h"
#include "ata/CommandErrors.h"
#include "disk/PpidField.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"
#include "platform/sim/CapturedMachine.h"

namespace flox::machines {
namespace {

using platform::sim::SectorPage;

// Sends one data-in command to the drive (ATA pass-through, which the Linux storage stack
// carries as SG_IO) and returns its page; none when it failed.
std::optional<SectorPage> ReadPage(CSataCmd& command, int driveNumber, std::int32_t* errorCode = nullptr) {
  command.SetPhysicalDriveNo(driveNumber);
  command.SetTransport(TRANSPORT_ATA_PT);
  const bool ok = command.Execute() != 0;
  // Stored before the failure return below, because the caller needs the code precisely when there
  // is no page.
  if (errorCode != nullptr) *errorCode = command.GetErrorCode();
  std::uint32_t length = 0;
  const std::uint8_t* data = command.GetDataBuffer(length);
  // An answer shorter than a full page counts as a failure, which also keeps the copy below inside
  // the buffer; of a longer one only the first page is kept.
  if (!ok || data == nullptr || length < SectorPage().size()) return std::nullopt;
  SectorPage page;
  std::copy_n(data, page.size(), page.begin());
  return page;
}

platform::sim::CapturedDrive CaptureDrive(const platform::linux_::DriveEntry& entry, platform::IDiskLookups& lookups) {
  platform::sim::CapturedDrive drive;
  drive.number = entry.number;
  drive.deviceNode = entry.deviceNode;
  drive.busType = entry.busType;
  // The address is recorded only when both numbers are at most 255: host 256 with channel 0 is
  // left out entirely, not cut down.
  if (entry.scsiAddress && entry.scsiAddress->host <= 255 && entry.scsiAddress->channel <= 255) {
    drive.scsi = platform::sim::ScsiAddress {static_cast<int>(entry.scsiAddress->host),
                                             static_cast<int>(entry.scsiAddress->channel)};
  }
  drive.volumeText = platform::WideToUtf8(lookups.GetVolumeText(entry.number));

  CSataAtaIdentify identify;
  std::int32_t identifyError = CMD_OK;
  drive.identify = ReadPage(identify, entry.number, &identifyError);
  if (!drive.identify) {
    // Separates a drive that could not be opened from one that opened but did not answer IDENTIFY;
    // either way no further command is sent to it.
    drive.opened = identifyError != CMD_ERR_OPEN;
    return drive;
  }
  CSataAtaSMARTReadData smartData;
  CSataAtaSMARTThreshHoldData smartThresholds;
  drive.smartData = ReadPage(smartData, entry.number);
  // Thresholds are asked for only after the SMART data could be read.
  if (drive.smartData) drive.smartThresholds = ReadPage(smartThresholds, entry.number);
  CSataAtaReadLogExt ppid;
  ppid.SetLbaLow(kPpidLogAddress);  // log address; page 0, features 0
  ppid.SetSectorCount(1, 1);
  drive.ppidLog = ReadPage(ppid, entry.number);
  return drive;
}

}  // namespace

std::string CaptureMachineText(platform::linux_::LinuxMachine& machine, bool anonymize) {
  platform::Services services = machine.MachineServices();
  platform::ScopedServices installed(services);
  std::vector<platform::sim::CapturedDrive> drives;
  for (const platform::linux_::DriveEntry& entry : machine.Drives().Drives()) {
    drives.push_back(CaptureDrive(entry, *services.lookups));
  }
  return platform::sim::CapturedMachineJson(std::move(drives), anonymize);
}

bool CaptureMachine(const LaunchOptions& options, std::wstring& error, std::wstring& warning) {
  platform::linux_::LinuxMachine machine;
  return CaptureMachine(machine, options, error, warning);
}

bool CaptureMachine(platform::linux_::LinuxMachine& machine, const LaunchOptions& options, std::wstring& error,
                    std::wstring& warning) {
  error.clear();
  warning.clear();
  // The log path has to be set before the first WriteLog below.
  LogFilePath() = LogFilePathFromCommandLine(options.CommandLine, DefaultLogFilePath());
  if (!machine.LockDrives(error)) {
    WriteLog(L"[ERROR] %s", error);
    return false;
  }
  // After a successful lock, any text in error is a warning. It is moved out before error is
  // reused for the access check, where text means failure.
  warning = std::move(error);
  if (!warning.empty()) WriteLog(L"[WARNING] %s", warning);
  if (error = machine.AccessProblem(); !error.empty()) return false;
  const std::string text = CaptureMachineText(machine, options.Anonymize);
  // The text is complete before the target file is touched. CaptureMachineFile must hold a value,
  // since it is dereferenced unchecked.
  if (!platform::ReplaceFile(*options.CaptureMachineFile, text)) {
    error = L"the machine file cannot be written: " + *options.CaptureMachineFile;
    WriteLog(L"[ERROR] %s", error);
    return false;
  }
  return true;
}

}  // namespace flox::machines
