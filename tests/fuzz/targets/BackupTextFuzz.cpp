// Backup files as anyone may hand them to the restore: read whole or refused whole, and a
// backup that is accepted says the same when written out again and read back.
#include <cstdint>
#include <string>
#include <string_view>

#include "../FuzzCheck.h"
#include "diagnostics/BackupText.h"
#include "diagnostics/CsvField.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = flox::diagnostics;
  const d::BackupReading reading = d::ParseDiskBackup(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(reading.Backup.has_value() == (reading.Fault == d::BackupFault::None));
  FUZZ_CHECK(reading.Backup.has_value() == reading.Detail.empty());
  // Every refusal names its line and why: "line N: reason (the line)".
  if (!reading.Backup && reading.Fault != d::BackupFault::Empty) {
    const std::string_view detail = reading.Detail;
    const std::size_t colon = detail.find(": ");
    FUZZ_CHECK(detail.starts_with("line ") && colon != std::string_view::npos && colon > 5);
    // The reason stands between the colon and the line, which is shown with its control bytes
    // written out; an empty reason would leave the two touching.
    const std::size_t shown = detail.find(" (", colon + 2);
    FUZZ_CHECK(shown != std::string_view::npos && shown > colon + 2 && detail.ends_with(")"));
  }
  if (!reading.Backup) return 0;
  const d::DiskBackup& backup = *reading.Backup;
  FUZZ_CHECK(backup.SerialNumber.size() <= 20 && backup.ModelName.size() <= 40);
  FUZZ_CHECK(backup.DriveNumber >= 0);

  // Written as the backup writes it, then read again; the backup refuses a text its quoted
  // field would not give back as it is.
  if (!d::QuotingLoss(backup.ModelName).empty() || !d::QuotingLoss(backup.SerialNumber).empty()) return 0;
  const std::string crlf = "\r\n";
  std::string text = "PhyDiskNum," + std::to_string(backup.DriveNumber) + crlf;
  text += "ModelName," + d::QuoteLeft(backup.ModelName) + crlf;
  text += "SerialNumber," + d::QuoteLeft(backup.SerialNumber) + crlf;
  text += "EraseCounts," + std::to_string(backup.EraseCounts.size()) + crlf;
  for (std::size_t i = 0; i < backup.EraseCounts.size(); ++i) {
    text += "EC," + std::to_string(i) + "," + std::to_string(backup.EraseCounts[i]) + crlf;
  }
  const d::BackupReading again = d::ParseDiskBackup(text);
  FUZZ_CHECK(again.Backup && again.Backup->DriveNumber == backup.DriveNumber &&
             again.Backup->ModelName == backup.ModelName && again.Backup->SerialNumber == backup.SerialNumber &&
             again.Backup->EraseCounts == backup.EraseCounts);
  return 0;
}
