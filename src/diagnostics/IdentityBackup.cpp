// The backup of a drive's identity (drive number, model, serial) and erase counts, and the
// reading of one; the restore is IdentityRestore.cpp.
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
  const std::wstring file = path.empty() ? DefaultExportPath(FormatText(L"%d_Backup.csv", disk.PhysicalDriveNo)) : path;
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
  // Written whole, once: an earlier backup of the drive stays as it was unless the new one
  // reached the disk complete (a full disk, a link swapped in beside it).
  if (!CreateTextFile(file, text)) {
    WriteLog(L"[ERROR][%S-%d]File(%s) opening failed!!!", kBackup, 2158, file);
    return 0;
  }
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

}  // namespace flox::diagnostics
