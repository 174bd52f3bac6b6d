#pragma once
// What the Talvex family's CSV exports share: the file is created with its header line
// first, then the host interface and the handle are checked; every further row is
// appended by reopening the file, and a row that cannot be appended is not reported.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ata/DeviceOpen.h"
#include "nvme/HostDiskInterface.h"

namespace flox {

// The log lines of one export when the file cannot be opened (with the path), when there
// is no host interface, and when the handle is invalid.
struct ExportMessages {
  const wchar_t* file;
  const wchar_t* noInterface;
  const wchar_t* badHandle;
};

// Creates (or empties) the file with its header, then checks the interface and the handle;
// false, after logging the matching message, when one of them fails.
bool BeginCsvExport(const std::wstring& path, std::string_view header, const ExportMessages& messages,
                    const CHostDiskInterface* host, const DeviceHandle& handle);
// Checks only the interface and the handle, logging the matching message.
bool CheckExportInterface(const ExportMessages& messages, const CHostDiskInterface* host,
                          const DeviceHandle& handle);
void AppendCsvRow(const std::wstring& path, std::string_view row);

// Reads an unsigned little-endian number of width bytes (at most 8) at offset.
std::uint64_t PageValue(std::span<const std::uint8_t> page, std::size_t offset, std::size_t width);

}  // namespace flox
