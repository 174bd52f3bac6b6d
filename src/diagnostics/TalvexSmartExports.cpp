// The Talvex family's SMART reports: the standard SMART / Health page with the vendor
// pages C0h, DFh and CAh as "name,value" rows, the vendor page FEh as rows and as its raw
// 4096 bytes.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/ExportFile.h"
#include "diagnostics/TalvexExportFrame.h"
#include "diagnostics/TalvexSmartReport.h"
#include "log/LogFile.h"
#include "nvme/DiskNVMeVarnex.h"

namespace flox {
namespace {

constexpr ExportMessages kSmartMessages {L"[ERROR] GetSTDFALog_SMART : Opening the file(%s) failed!!",
                                         L"[ERROR] GetSTDFALog_SMART : Interface is NULL !!!! ",
                                         L"[ERROR] GetSTDFALog_SMART : GetNVMeControlHandle INVALUD_HOBJET!!!! "};
constexpr ExportMessages kExtensionMessages {
    L"[ERROR] GetSTDFALog_SMART_EXTENSION : Opening the file(%s) failed!!",
    L"[ERROR] GetSTDFALog_SMART_EXTENSION : Interface is NULL !!!! ",
    L"[ERROR] GetSTDFALog_SMART_EXTENSION : GetNVMeControlHandle INVALUD_HOBJET!!!! "};
constexpr ExportMessages kExtensionBinMessages {
    L"[ERROR] GetSTDFALog_SMART_EXTENSION_BIN : Opening the file(%s) failed!!",
    L"[ERROR] GetSTDFALog_SMART_EXTENSION_BIN : Interface is NULL !!!! ",
    L"[ERROR] GetSTDFALog_SMART_EXTENSION_BIN : GetNVMeControlHandle INVALUD_HOBJET!!!! "};

// One vendor page as read: nothing when the drive refused it (the failure is logged; a
// failing NVMe status in its own form).
std::optional<std::vector<std::uint8_t>> ReadPage(CHostDiskInterface& host, platform::Handle handle, std::int32_t port,
                                                  std::uint8_t page, const wchar_t* warning) {
  // Starts as zeros at the full page size, so the fixed offsets used later exist whatever amount
  // the drive fills in.
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  if (const std::uint32_t error = host.NVMe_GetLogPage(handle, page, data.data(), kNvmeDataBytes, port); error != 0) {
    if (platform::win32::IsNvmeStatusError(error)) {
      WriteLog(L"[WARNING] NVMe_GetLogPage(%d) failed - %s", page, HostResultText(error));
    } else {
      // The warning pattern must take the page and then the error code. It comes from the caller
      // because the exports word this line differently.
      WriteLog(warning, page, error);
    }
    return std::nullopt;
  }
  return data;
}

}  // namespace

// Works in three stages: read the pages, build the rows, write the file. The handle is needed for
// the first alone.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_SMART(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!CheckExportInterface(kSmartMessages, HostInterface.get(), handle)) return 0;
  std::map<std::uint8_t, std::vector<std::uint8_t>> pages;
  // A refused page does not end the loop. It is simply absent from the map, and SmartReport later
  // finds out at which row it is needed.
  for (const std::uint8_t page : kSmartReportPages) {
    if (auto read =
            ReadPage(*HostInterface, handle.Get(), ScsiBus, page, L"[WARNING] NVMe_GetLogPage(%d) return ERROR(%d)")) {
      pages[page] = std::move(*read);
    }
  }
  // Nothing below talks to the drive, so the handle is released before the report is built.
  handle.Close();
  const SmartReportRows report = SmartReport(pages);
  CsvExport csv(filePath, "name,value\n", kSmartMessages);
  csv.AddRow(report.rows);
  // The rows built before the gap are given up. The log names both the page that is absent and the
  // first row that needed it, which shows how far the report would have reached.
  if (!report.complete) {
    WriteLog(L"[ERROR] GetSTDFALog_SMART : page %d was not read; the report ends before \"%S\"", report.missingPage,
             report.nextRow);
    return csv.Fail();
  }
  return csv.Finish();
}

// Needs a single page, so there is no partial case: either the page was read and the report is
// written, or the export returns 0.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_SMART_EXTENSION(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!CheckExportInterface(kExtensionMessages, HostInterface.get(), handle)) return 0;
  const std::optional<std::vector<std::uint8_t>> page = ReadPage(
      *HostInterface, handle.Get(), ScsiBus, kExtensionReportPage, L"[WARNING] NVMe_GetLogPage(%d) return Error(%d)");
  handle.Close();
  // ReadPage has already logged the reason, so no second line is written here.
  if (!page) return 0;
  CsvExport csv(filePath, "name,value\n", kExtensionMessages);
  csv.AddRow(ExtensionReport(*page));
  return csv.Finish();
}

// Shares the page read with the row export but skips CsvExport, since raw bytes have neither
// header nor rows. The file message is therefore logged here directly.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_SMART_EXTENSION_BIN(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!CheckExportInterface(kExtensionBinMessages, HostInterface.get(), handle)) return 0;
  const std::optional<std::vector<std::uint8_t>> page = ReadPage(
      *HostInterface, handle.Get(), ScsiBus, kExtensionReportPage, L"[WARNING] NVMe_GetLogPage(%d) return Error(%d)");
  handle.Close();
  // A page the drive did not give is no dump: 4096 zeros would read as a drive's answer.
  if (!page) return 0;
  // Writes the buffer as read, without decoding, so its length is that of the page buffer.
  if (!diagnostics::CreateRawFile(filePath, *page)) {
    WriteLog(kExtensionBinMessages.file, filePath);
    return 0;
  }
  return 1;
}

}  // namespace flox
