// Backup files as anyone may hand them to the restore: read whole or refused whole, and a
// backup that is accepted says the same when written out again and read back.
#include <cstdint>
#include <string>
#include <string_view>

#include "../FuzzCheck.h"
#include "diagnostics/BackupText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = flox::diagnostics;
  const d::BackupReading reading = d::ParseDiskBackup(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(reading.Backup.has_value() == (reading.Fault == d::BackupFault::None));
  FUZZ_CHECK(reading.Backup.has_value() == reading.Detail.empty());
  if (!reading.Backup) return 0;
  const d::DiskBackup& backup = *reading.Backup;
  FUZZ_CHECK(backup.SerialNumber.size() <= 20 && backup.ModelName.size() <= 40);
  FUZZ_CHECK(backup.DriveNumber >= 0);

  // Written as the backup writes it, then read again.
  std::string text = "PhyDiskNum," + std::to_string(backup.DriveNumber) + "\r\n";
  text += "ModelName," + backup.ModelName + "\r\nSerialNumber," + backup.SerialNumber + "\r\n";
  text += "EraseCounts," + std::to_string(backup.EraseCounts.size()) + "\r\n";
  for (std::size_t i = 0; i < backup.EraseCounts.size(); ++i) {
    text += "EC," + std::to_string(i) + "," + std::to_string(backup.EraseCounts[i]) + "\r\n";
  }
  const d::BackupReading again = d::ParseDiskBackup(text);
  FUZZ_CHECK(again.Backup && again.Backup->DriveNumber == backup.DriveNumber &&
             again.Backup->ModelName == backup.ModelName && again.Backup->SerialNumber == backup.SerialNumber &&
             again.Backup->EraseCounts == backup.EraseCounts);
  return 0;
}
