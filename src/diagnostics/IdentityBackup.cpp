// Backup and restore of a drive's identity (drive number, model, serial) and erase counts.
#include <vector>

#include "diagnostics/CsvField.h"
#include "diagnostics/ExportFile.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "log/LogFile.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::diagnostics {
namespace {

constexpr const char* kBackup = "CDiskSataVarnexBase::BackupDiskInfo";
constexpr const char* kRestore = "CDiskSataVarnexBase::RestoreDiskInfo";
// One "EC" row of about 20 bytes per block: room for far more blocks than any drive has.
constexpr std::uint64_t kMaxBackupFileBytes = 16 * 1024 * 1024;

// The "Kind,value" line of the model or serial number, its value a quoted field
// (CsvField.h). A restore writes the value back into a drive, so a text that would not come
// back as it is (a control byte became a blank) is refused rather than written changed.
std::optional<std::string> IdentityLine(std::string_view kind, std::string_view what, const std::wstring& value) {
  const std::string text = platform::WideToAnsi(value);
  if (const std::string loss = QuotingLoss(text); !loss.empty()) {
    WriteLog(L"[ERROR][%S] The drive's %S %S %S: a backup could not give it back as it is, so none was written",
             kBackup, what, QuoteLeft(text), loss);
    return std::nullopt;
  }
  return std::string(kind) + "," + QuoteLeft(text) + "\n";
}

// The log line of a refused backup; a line inside the erase counts that is none keeps the
// line the restore has always written for it.
void LogRefusal(const std::wstring& backupPath, const BackupReading& reading) {
  if (reading.Fault == BackupFault::ItemType) {
    WriteLog(L"[ERROR][%S-%d]Item type error(%S)", kRestore, 2269, reading.Line);
  }
  WriteLog(L"[ERROR][%S] Backup(%s) refused, nothing was written: %S", kRestore, backupPath, Describe(reading));
}

}  // namespace

std::string Describe(const BackupReading& reading) { return reading.Detail; }

std::int32_t BackupDiskInfo(CDiskSataVarnexBase& disk, std::wstring& path) {
  const std::optional<std::string> model = IdentityLine("ModelName", "model name", disk.GetModelName());
  const std::optional<std::string> serial = IdentityLine("SerialNumber", "serial number", disk.GetSerialNumber());
  if (!model || !serial) return 0;
  const std::wstring file = BesideProgram(FormatText(L"%d_Backup.csv", disk.PhysicalDriveNo));
  if (!CreateTextFile(file, "")) {
    WriteLog(L"[ERROR][%S-%d]File(%s) opening failed!!!", kBackup, 2158, file);
    return 0;
  }
  std::string text = Row(L"PhyDiskNum,%d\n", disk.PhysicalDriveNo);
  text += *model;
  text += *serial;
  std::vector<std::uint32_t> counts;
  if (disk.GetPECount(counts) == 0) {
    WriteLog(L"[ERROR][%S-%d] GetPECount return FALSE !!!", kBackup, 2179);
    counts.clear();
  }
  text += Row(L"EraseCounts,%u\n", static_cast<std::uint32_t>(counts.size()));
  for (std::size_t i = 0; i < counts.size(); ++i) {
    text += Row(L"EC,%u,%u\n", static_cast<std::uint32_t>(i), counts[i]);
  }
  AppendText(file, text);
  path = file;
  return 1;
}

std::optional<DiskBackup> ReadDiskBackup(const std::wstring& backupPath, std::string& problem) {
  std::vector<std::uint8_t> bytes;
  const platform::BoundedReadResult read = platform::ReadFileOfAtMost(backupPath, kMaxBackupFileBytes, bytes);
  if (read != platform::BoundedReadResult::Read) {
    WriteLog(L"[ERROR][%S-%d]File(%s) opening failed!!!", kRestore, 2211, backupPath);
    problem = platform::WideToUtf8(platform::BoundedReadProblem(read, kMaxBackupFileBytes));
    return std::nullopt;
  }
  BackupReading reading = ParseDiskBackup(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!reading.Backup) {
    LogRefusal(backupPath, reading);
    problem = Describe(reading);
  }
  return std::move(reading.Backup);
}

std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const DiskBackup& backup) {
  // An identity is written whole: without its serial number or model nothing is written.
  switch (MissingIdentity(backup)) {
    case BackupFault::SerialEmpty: WriteLog(L"[ERROR][%S-%d] Backupped serial number is empty!!! ", kRestore, 2303); return 0;
    case BackupFault::ModelEmpty: WriteLog(L"[ERROR][%S-%d] Backupped ModelName is empty!!! ", kRestore, 2315); return 0;
    default: break;
  }
  // The erase counts go first: SetPECounts refuses a list whose length is not the drive's
  // block count before it writes anything, and the identity follows only when they went in.
  if (backup.EraseCounts && disk.SetPECounts(*backup.EraseCounts) == 0) return 0;
  if (backup.DriveNumber < 0) {
    WriteLog(L"[WARNING][%S-%d] Target disk phynumber(%d) error", kRestore, 2296, backup.DriveNumber);
  }
  if (disk.ChangeSerialNumber(platform::AnsiToWide(backup.SerialNumber)) == 0) return 0;
  return disk.ChangeModelNumber(platform::AnsiToWide(backup.ModelName)) != 0 ? 1 : 0;
}

std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const std::wstring& backupPath) {
  std::string problem;
  const std::optional<DiskBackup> backup = ReadDiskBackup(backupPath, problem);
  return backup ? RestoreDiskInfo(disk, *backup) : 0;
}

}  // namespace flox::diagnostics
