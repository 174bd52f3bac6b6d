#pragma once
// What the Talvex family's exports share: the host interface and the handle are checked
// first; a CSV report is built in memory, header first, and written to its file once at
// the end through the whole-file write of every diagnostic export. A read the drive
// refused never becomes a row: the export fails and writes nothing, so the file of that
// name is either a whole report or the one that was there before, never a report that
// stops early without saying so.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ata/DeviceOpen.h"
#include "nvme/HostDiskInterface.h"

namespace flox {

// The log lines of one export when the file cannot be written (with the path), when there
// is no host interface, and when the handle is invalid.
struct ExportMessages {
  const wchar_t* file;
  const wchar_t* noInterface;
  const wchar_t* badHandle;
};

// Checks the interface and the handle, logging the matching message.
bool CheckExportInterface(const ExportMessages& messages, const CHostDiskInterface* host, const DeviceHandle& handle);

class CsvExport {
 public:
  CsvExport(std::wstring path, std::string_view header, const ExportMessages& messages);

  void AddRow(std::string_view row);
  // Writes the report: 1, or 0 after logging the file message.
  std::int32_t Finish();
  // The export failed: nothing is written; 0.
  std::int32_t Fail();

 private:
  std::wstring path_;
  const ExportMessages& messages_;
  std::string text_;
};

// The largest controller the vendor reads believe: cores, dies per core (the defect
// address keeps at most 11 bits for die and channel), and block numbers (16 bits of the
// erase-count command). A parameter beyond them is a misread, not a loop to run.
inline constexpr std::uint32_t kMaxControllerCores = 64;
inline constexpr std::uint32_t kMaxDiesPerCore = 2048;
inline constexpr std::uint32_t kMaxBlockNumberEnd = 0x10000;

// Reads an unsigned little-endian number of width bytes (at most 8) at offset.
std::uint64_t PageValue(std::span<const std::uint8_t> page, std::size_t offset, std::size_t width);

}  // namespace flox
