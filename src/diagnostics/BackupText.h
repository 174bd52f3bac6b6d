#pragma once
// The text of an identity backup ("N_Backup.csv"), read strictly: a backup is written into
// a drive's identity and erase counts, so a file that is damaged anywhere is refused whole
// rather than written in part.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flox::diagnostics {

// What a backup file holds. A backup lists all four kinds (drive number, model, serial
// number, erase counts), as the backup writes them; EraseCounts is empty only for
// "EraseCounts,0", which the backup writes when the drive refused its erase counts.
struct DiskBackup {
  std::int32_t DriveNumber = -1;
  std::string ModelName;     // system code page, at most 40 bytes
  std::string SerialNumber;  // system code page, at most 20 bytes
  std::vector<std::uint32_t> EraseCounts;
};

// Why a backup text was refused.
enum class BackupFault {
  None,
  Empty,        // nothing in the file
  ItemType,     // a line inside the erase counts that is no "EC" line
  SerialEmpty,  // a restore without a serial number (MissingIdentity)
  ModelEmpty,   // a restore without a model name (MissingIdentity)
  Malformed,    // anything else; the detail says what
};

struct BackupReading {
  std::optional<DiskBackup> Backup;  // only when Fault is None
  BackupFault Fault = BackupFault::None;
  // For a refusal: a sentence for the user that names the line and the reason ("line 4:
  // the erase count ... is not a number (EC,0,x)"), or "the file is empty".
  std::string Detail;
  std::string Line;  // the refused line as it stands, "" for an empty file
};

// Lines are "Kind,value"; the kind is compared without regard to case. "ModelName" and
// "SerialNumber" take the rest of the line after the first comma (a serial number may hold
// commas): a quoted field as the backup writes it (diagnostics/CsvField.h), or, in a backup
// of an older version, the text as it stands; either way it must be text the drive stores
// as it is: printable ASCII with no blank at either end (empty is read; the restore refuses
// it). "PhyDiskNum" is a drive number from 0; "EraseCounts" n (0 to 2^32-1) is followed by
// exactly n lines "EC,i,count" with i = 0, 1, ... in order. Each of the four kinds appears
// exactly once; other lines are ignored. A number is plain decimal digits that fit the field.
BackupReading ParseDiskBackup(std::string_view text);

// A backup that lacks the serial number or model name can give erase counts (with the
// serial number to tell the drive) but not an identity: SerialEmpty or ModelEmpty then.
BackupFault MissingIdentity(const DiskBackup& backup);

}  // namespace flox::diagnostics
