/*
 * Carries the steps common to the exports: a check before the drive is used, a report gathered in
 * memory and written once, and a bounded read of numbers from a page.
 */
#include "diagnostics/TalvexExportFrame.h"

#include "diagnostics/ExportFile.h"
#include "log/LogFile.h"

namespace flox {

bool CheckExportInterface(const ExportMessages& messages, const CHostDiskInterface* host, const DeviceHandle& handle) {
  if (host == nullptr) {
    WriteLog(messages.noInterface);
    return false;
  }
  if (!handle.IsValid()) {
    WriteLog(messages.badHandle);
    return false;
  }
  return true;
}

// Keeps a reference to the messages, so they must outlive the object.
CsvExport::CsvExport(std::wstring path, std::string_view header, const ExportMessages& messages)
    : path_(std::move(path)), messages_(messages), text_(header) {}

void CsvExport::AddRow(std::string_view row) { text_ += row; }

std::int32_t CsvExport::Finish() {
  if (diagnostics::CreateTextFile(path_, text_)) return 1;
  WriteLog(messages_.file, path_);
  return 0;
}

std::int32_t CsvExport::Fail() { return 0; }

std::uint64_t PageValue(std::span<const std::uint8_t> page, std::size_t offset, std::size_t width) {
  // A field reaching past the end of the page reads as 0, which looks the same as a stored zero.
  std::uint64_t value = 0;
  // Compared without adding, so that an offset near the top of its range cannot wrap around.
  if (width > page.size() || offset > page.size() - width) return 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | page[offset + i];
  return value;
}

}  // namespace flox
