// The diagnostic exports of the maker's Talvex-family NVMe drives (the Morvin families
// included): defect list, error log, erase counts, the SMART reports and the raw vendor
// pages, each into the file the user names, and the long vendor log read with progress.
#include <cstdint>
#include <cwchar>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ata/DeviceOpen.h"
#include "ata/CommandErrors.h"
#include "diagnostics/ExportFile.h"
#include "log/LogFile.h"
#include "nvme/DiskNVMeVarnex.h"
#include "service/FileArguments.h"
#include "service/ServiceCommand.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

CDiskNVMeVarnexTalvex* TalvexDisk(ServiceRun& run) {
  auto* disk = dynamic_cast<CDiskNVMeVarnexTalvex*>(&run.disk);
  if (disk == nullptr) {
    RefuseInService(run, Utf8(DescribeDrive(run.disk)) + " is not one of the maker's NVMe drives with vendor diagnostics");
  }
  return disk;
}

int Written(ServiceRun& run, bool ok, std::string_view what) {
  if (!ok) return ReportFailure(run, what);
  run.out << what << " written to " << Utf8(run.arguments[0]) << '\n';
  return kExitDone;
}

// The drive of an export into the file of the only argument: a Talvex-family drive, and a
// file that can be written, both checked before anything goes to the drive.
CDiskNVMeVarnexTalvex* ExportDisk(ServiceRun& run) {
  CDiskNVMeVarnexTalvex* disk = TalvexDisk(run);
  if (disk == nullptr || !OutputFileUsable(run, run.arguments[0])) return nullptr;
  return disk;
}

// One export into the file of the only argument.
ServiceCommand Export(std::wstring_view name, std::wstring_view summary, std::string_view what,
                      std::int32_t (CDisk::*operation)(const std::wstring&)) {
  return {name, L"OUT", summary, false, [what, operation](ServiceRun& run) {
            if (run.arguments.size() != 1) return kExitUsage;
            CDiskNVMeVarnexTalvex* disk = ExportDisk(run);
            if (disk == nullptr) return kExitFailed;
            return Written(run, (disk->*operation)(run.arguments[0]) != 0, what);
          }};
}

int Defects(ServiceRun& run) {
  if (run.arguments.size() != 1) return kExitUsage;
  CDiskNVMeVarnexTalvex* disk = ExportDisk(run);
  if (disk == nullptr) return kExitFailed;
  const bool grown = run.options.contains(L"grown");
  std::int32_t count = 0;
  const int result = Written(run, disk->GetSTDFALog_DefectList(grown ? 1 : 0, run.arguments[0], count) != 0,
                             grown ? "the grown defect list" : "the initial defect list");
  if (result == kExitDone) run.out << count << (count == 1 ? " defect\n" : " defects\n");
  return result;
}

// An unsigned 32-bit option, decimal or 0x hexadecimal; fallback when absent.
std::optional<std::uint32_t> Number(const ServiceRun& run, const wchar_t* name, std::uint32_t fallback) {
  const auto found = run.options.find(name);
  if (found == run.options.end()) return fallback;
  const std::wstring& text = found->second;
  if (text.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(text.c_str(), &end, 0);
  if (*end != L'\0' || text[0] == L'-' || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

struct VuLogProgressContext {
  std::ostream* err;
  std::uint32_t total;
};

// The longest vendor log read: far beyond any log the controllers keep, and a bound on
// the pieces one command may ask for.
constexpr std::uint32_t kMaxVuLogBytes = 64u << 20;

int VuLog(ServiceRun& run) {
  const auto length = Number(run, L"length", 0);
  const auto selectorA = Number(run, L"a", 0);
  const auto selectorB = Number(run, L"b", 0);
  if (run.arguments.size() != 1 || !length || !selectorA || !selectorB || *length == 0) return kExitUsage;
  if (*length > kMaxVuLogBytes) {
    run.err << "flox-service: --length is at most " << kMaxVuLogBytes << " bytes\n";
    return kExitUsage;
  }
  CDiskNVMeVarnexTalvex* disk = ExportDisk(run);
  if (disk == nullptr) return kExitFailed;
  CHostDiskInterface* host = disk->GetHostInterface();
  DeviceHandle handle(disk->Transport == TRANSPORT_NVME_INBOX ? disk->OpenDriveHandle() : disk->OpenScsiPortHandle());
  if (host == nullptr || !handle.IsValid()) {
    WriteLog(L"[ERROR] NVMe_ReadVuLog : Please check the interface with handle value");
    return Written(run, false, "the vendor log");
  }
  std::vector<std::uint8_t> log(*length, 0);
  VuLogProgressContext context {&run.err, *length};
  const VuLogProgress progress {[](void* raw, std::uint32_t done) {
                                  auto* c = static_cast<VuLogProgressContext*>(raw);
                                  PrintProgress(c->err, static_cast<std::int32_t>(c->total),
                                                static_cast<std::int32_t>(done));
                                },
                                &context};
  run.err << "Reading the vendor log (bytes)\n";
  NVMeStatusWord status = 0;
  const std::uint32_t error =
      host->NVMe_ReadVuLog(handle.Get(), &status, *selectorA, *selectorB, *length, log.data(), progress, disk->ScsiBus);
  handle.Close();
  if (error != 0) {
    LogHostFailure(L"NVMe_ReadVuLog", error);
    return Written(run, false, "the vendor log");
  }
  if (!diagnostics::CreateRawFile(run.arguments[0], log)) {
    WriteLog(L"[ERROR] NVMe_ReadVuLog : Opening the file(%s) failed!!", run.arguments[0]);
    return Written(run, false, "the vendor log");
  }
  return Written(run, true, "the vendor log");
}

}  // namespace

std::vector<ServiceCommand> NvmeDiagnosticServiceCommands() {
  return {
      {L"nvme-defects", L"OUT [--grown]", L"the initial (or grown) bad blocks of every core as CSV", false, Defects},
      Export(L"nvme-error-log", L"the program, erase and read failures of every core as CSV", "the error log",
             &CDisk::GetSTDFALog_ErrLogs),
      Export(L"nvme-pe-count", L"erase counts of the system, buffer and user blocks as CSV", "the erase counts",
             &CDisk::GetSTDFALog_PECount),
      Export(L"nvme-smart-csv", L"the SMART / Health log and the vendor SMART pages as CSV", "the SMART report",
             &CDisk::GetSTDFALog_SMART),
      Export(L"nvme-smart-ext-csv", L"the extended vendor SMART page as CSV", "the extended SMART report",
             &CDisk::GetSTDFALog_SMART_EXTENSION),
      Export(L"nvme-smart-ext-bin", L"the extended vendor SMART page, 4096 raw bytes", "the extended SMART page",
             &CDisk::GetSTDFALog_SMART_EXTENSION_BIN),
      {L"nvme-vu-log", L"OUT --length=BYTES [--a=N] [--b=N]", L"the vendor log (selectors a and b), raw bytes", false,
       VuLog},
  };
}

}  // namespace flox::service
