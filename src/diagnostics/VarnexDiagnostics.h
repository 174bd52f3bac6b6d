#pragma once
// The service diagnostics of the maker's SATA drives: operations over a disk and its
// vendor command sender (the disk's vendor-unique reads and writes) that put the drive's
// internals into files, and back up and restore its identity. They return 1 on success
// and 0 on failure, which they log; what was already written stays.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/BackupText.h"
#include "disk/Disk.h"
#include "disk/DiskSataVarnex.h"

namespace flox::diagnostics {

// The exports below that take "std::wstring& path" (or VthRequest::ResultFilePath) write
// the file it names, or, when it is empty, a file of their own name at DefaultExportPath
// (ExportFile.h: beside the program, or in the current folder of an installed program);
// path receives the path written.

// "Temp_FWParam.csv": the 73 NAND parameters.
std::int32_t GetFWParameterAsCSVFile(CDiskSataVarnexBase& disk, std::wstring& path);
// "Temp_FWDevInfo.csv": the device-information block row by row (the security password's
// row is written without its value).
std::int32_t GetFWDeviceInfoAsCSVFile(CDiskSataVarnexBase& disk, std::wstring& path);

// The defects of one type; count receives their number.
std::int32_t GetSTDFALog_DefectList(CDiskSataVarnexBase& disk, std::int32_t defectType, const std::wstring& filePath,
                                    std::int32_t& count);
// Program, read and erase errors of the two error logs; 0 when either log could not be
// read (the file then holds what could).
std::int32_t GetSTDFALog_ErrLogs(CDiskSataVarnexBase& disk, const std::wstring& filePath);
// Minimum, maximum and average erase count of the system, buffer and user blocks.
std::int32_t GetSTDFALog_PECount(CDiskSataVarnexBase& disk, const std::wstring& filePath);
// The SMART attributes with names, raw values and thresholds.
std::int32_t GetSTDFALog_SMART(CDiskSataVarnexBase& disk, const std::wstring& filePath);
// The vendor SMART record, field by field, and as its 3908 bytes.
std::int32_t GetSTDFALog_SMART_EXTENSION(CDiskSataVarnexBase& disk, const std::wstring& filePath);
std::int32_t GetSTDFALog_SMART_EXTENSION_BIN(CDiskSataVarnexBase& disk, const std::wstring& filePath);

// "<drive number>_Backup.csv": drive number, model, serial and the erase count of every
// block.
std::int32_t BackupDiskInfo(CDiskSataVarnexBase& disk, std::wstring& path);
// Reads a backup file (BackupText.h); nothing when it cannot be read or is refused, with
// the reason in the log and, for the user, in problem.
std::optional<DiskBackup> ReadDiskBackup(const std::wstring& backupPath, std::string& problem);
// A refused backup's reason, in a sentence for the user.
std::string Describe(const BackupReading& reading);
// Writes a backup's erase counts, serial number and model name into the drive, after
// everything in it was checked: the file must be a whole backup (BackupText.h) and its
// erase counts as many as the drive has blocks. The drive number in the backup is not
// compared with the disk's: the caller decides whether a backup of another drive may be
// restored. The drive's identity and erase counts are read first; when a write is refused,
// what the restore had changed is put back, and the log names every field as the drive
// then holds it. 0 when anything was not written.
std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const std::wstring& backupPath);
std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const DiskBackup& backup);

// Which parts of a backup a restore writes: the erase counts alone (set-pe-counts), the
// identity alone (the backup of a drive that refused its erase counts: "EraseCounts,0"),
// or both.
struct RestoreParts {
  bool eraseCounts = true;
  bool identity = true;
};
// A failed restore in words for the user: what failed ("writing the model name failed")
// and what the drive holds now ("the drive holds what it held before: ...").
struct RestoreReport {
  std::string failure;
  std::string holds;
};
std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const DiskBackup& backup, RestoreParts parts,
                             RestoreReport& report);

// QX301: pages first..last of the firmware's UART log, their non-zero bytes.
std::int32_t GetUARTLog(CDiskSataVarnexQX301& disk, const std::wstring& filePath, std::int32_t firstPage,
                        std::int32_t lastPage, ProgressFunction progress, void* context);
// QX301: the threshold-voltage distribution of word lines, by default into
// "Dist_CH<c>_CE<ce>_LUN<l>_BLK<b>_WL<f>-<l>_<time>.csv"; request.ResultFilePath names the
// file or receives its path.
std::int32_t GetVthInfo(CDiskSataVarnexQX301& disk, VthRequest& request, ProgressFunction progress, void* context);

}  // namespace flox::diagnostics
