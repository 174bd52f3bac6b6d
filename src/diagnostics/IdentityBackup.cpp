// Backup and restore of a drive's identity (drive number, model, serial) and erase counts.
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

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

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

bool SameIgnoringCase(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Field(const std::vector<std::string>& fields, std::size_t index) {
  return index < fields.size() ? fields[index] : std::string();
}

}  // namespace

std::int32_t BackupDiskInfo(CDiskSataVarnexBase& disk, std::wstring& path) {
  const std::wstring file = BesideProgram(FormatText(L"%d_Backup.csv", disk.PhysicalDriveNo));
  if (!CreateTextFile(file, "")) {
    WriteLog(L"[ERROR][%S-%d]File(%s) opening failed!!!", kBackup, 2158, file);
    return 0;
  }
  std::string text = Row(L"PhyDiskNum,%d\n", disk.PhysicalDriveNo);
  text += Row(L"ModelName,%s\n", disk.GetModelName());
  text += Row(L"SerialNumber,%s\n", disk.GetSerialNumber());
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

std::optional<DiskBackup> ReadDiskBackup(const std::wstring& backupPath, bool logged) {
  std::vector<std::uint8_t> bytes;
  if (platform::ReadFileOfAtMost(backupPath, kMaxBackupFileBytes, bytes) != platform::BoundedReadResult::Read) {
    if (logged) WriteLog(L"[ERROR][%S-%d]File(%s) opening failed!!!", kRestore, 2211, backupPath);
    return std::nullopt;
  }
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  const auto next = [&lines](std::string& line) {
    if (!std::getline(lines, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  DiskBackup backup;
  for (std::string line; next(line);) {
    const std::vector<std::string> fields = Fields(line);
    const std::string& kind = fields[0];
    if (SameIgnoringCase(kind, "PhyDiskNum")) {
      backup.DriveNumber = std::atoi(Field(fields, 1).c_str());
    } else if (SameIgnoringCase(kind, "ModelName")) {
      backup.ModelName = Field(fields, 1);
    } else if (SameIgnoringCase(kind, "SerialNumber")) {
      backup.SerialNumber = Field(fields, 1);
    } else if (SameIgnoringCase(kind, "EraseCounts")) {
      const long long wanted = std::atoll(Field(fields, 1).c_str());
      std::vector<std::uint32_t> counts;
      std::string entry;
      while (wanted > 0 && static_cast<long long>(counts.size()) < wanted && next(entry)) {
        const std::vector<std::string> entryFields = Fields(entry);
        if (entryFields[0].rfind("EC", 0) != 0) {
          if (logged) WriteLog(L"[ERROR][%S-%d]Item type error(%S)", kRestore, 2269, entry);
          break;
        }
        counts.push_back(static_cast<std::uint32_t>(std::strtoul(Field(entryFields, 2).c_str(), nullptr, 10)));
      }
      if (wanted > 0 && static_cast<long long>(counts.size()) == wanted) backup.EraseCounts = std::move(counts);
    }
  }
  return backup;
}

std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const std::wstring& backupPath) {
  const std::optional<DiskBackup> backup = ReadDiskBackup(backupPath, true);
  if (!backup) return 0;
  // A write the drive refused fails the restore: a backup half written back must not
  // pass for a restored drive.
  bool written = true;
  if (backup->EraseCounts) written &= disk.SetPECounts(*backup->EraseCounts) != 0;
  if (backup->DriveNumber < 0) {
    WriteLog(L"[WARNING][%S-%d] Target disk phynumber(%d) error", kRestore, 2296, backup->DriveNumber);
  }
  if (!backup->SerialNumber.empty()) {
    written &= disk.ChangeSerialNumber(platform::AnsiToWide(backup->SerialNumber)) != 0;
  } else {
    WriteLog(L"[ERROR][%S-%d] Backupped serial number is empty!!! ", kRestore, 2303);
  }
  if (!backup->ModelName.empty()) {
    written &= disk.ChangeModelNumber(platform::AnsiToWide(backup->ModelName)) != 0;
  } else {
    WriteLog(L"[ERROR][%S-%d] Backupped ModelName is empty!!! ", kRestore, 2315);
  }
  return written ? 1 : 0;
}

}  // namespace flox::diagnostics
