// The diagnostic exports of the maker's Talvex-family NVMe drives (the Morvin families
// included): defect list, error log, erase counts, the SMART reports and the raw vendor
// pages, each into the file the user names, and the long vendor log read with progress.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics/ExportFile.h"
#include "log/LogFile.h"
#include "nvme/DiskNVMeVarnex.h"
#include "service/CommandLineNumber.h"
#include "service/FileArguments.h"
#include "service/ServiceCommand.h"

namespace flox::service {
namespace {

constexpr auto kTalvex = service_family::kNvmeVendorDiagnostics;
using TalvexDisk = CDiskNVMeVarnexTalvex;

// One export into the file of the only argument, checked before anything goes to the drive.
ServiceCommand Export(std::wstring_view name, std::wstring_view summary, std::string_view what,
                      std::int32_t (CDisk::*operation)(const std::wstring&)) {
  return Command<kTalvex>(name, L"OUT", summary, [what, operation](ServiceRun& run, TalvexDisk& disk) {
    if (run.arguments.size() != 1 || !run.options.empty()) return kExitUsage;
    if (!OutputFileUsable(run, run.arguments[0])) return kExitFailed;
    return ReportWritten(run, (disk.*operation)(run.arguments[0]) != 0, what, run.arguments[0]);
  });
}

int Defects(ServiceRun& run, TalvexDisk& disk) {
  const bool grown = run.options.contains(L"grown");
  if (run.arguments.size() != 1 || run.options.size() != (grown ? 1u : 0u) ||
      (grown && !run.options.at(L"grown").empty())) {
    return kExitUsage;
  }
  if (!OutputFileUsable(run, run.arguments[0])) return kExitFailed;
  std::int32_t count = 0;
  const bool written = disk.GetSTDFALog_DefectList(grown ? 1 : 0, run.arguments[0], count) != 0;
  const int result =
      ReportWritten(run, written, grown ? "the grown defect list" : "the initial defect list", run.arguments[0]);
  if (result == kExitDone) run.out << count << (count == 1 ? " defect\n" : " defects\n");
  return result;
}

// An unsigned 32-bit option; fallback when absent.
std::optional<std::uint32_t> Option(const ServiceRun& run, const wchar_t* name, std::uint32_t fallback) {
  const auto found = run.options.find(name);
  if (found == run.options.end()) return fallback;
  std::uint32_t value = 0;
  if (!ParseNumber(found->second, value)) return std::nullopt;
  return value;
}

struct VuLogProgressContext {
  std::ostream* err;
  std::uint32_t total;
};

// The longest vendor log read: far beyond any log the controllers keep, and a bound on
// the pieces one command may ask for.
constexpr std::uint32_t kMaxVuLogBytes = 64u << 20;

int VuLog(ServiceRun& run, TalvexDisk& disk) {
  const auto length = Option(run, L"length", 0);
  const auto selectorA = Option(run, L"a", 0);
  const auto selectorB = Option(run, L"b", 0);
  for (const auto& [name, value] : run.options) {
    if (name != L"length" && name != L"a" && name != L"b") return kExitUsage;
  }
  if (run.arguments.size() != 1 || !length || !selectorA || !selectorB || *length == 0) return kExitUsage;
  if (*length > kMaxVuLogBytes) {
    run.err << "flox-service: --length is at most " << kMaxVuLogBytes << " bytes\n";
    return kExitUsage;
  }
  if (!OutputFileUsable(run, run.arguments[0])) return kExitFailed;
  VuLogProgressContext context {&run.err, *length};
  const VuLogProgress progress {[](void* raw, std::uint32_t done) {
                                  auto* c = static_cast<VuLogProgressContext*>(raw);
                                  PrintProgress(c->err, static_cast<std::int32_t>(c->total),
                                                static_cast<std::int32_t>(done));
                                },
                                &context};
  run.err << "Reading the vendor log (bytes)\n";
  std::vector<std::uint8_t> log;
  if (!disk.ReadVuLog(*selectorA, *selectorB, *length, log, progress)) {
    return ReportWritten(run, false, "the vendor log", run.arguments[0]);
  }
  if (!diagnostics::CreateRawFile(run.arguments[0], log)) {
    WriteLog(L"[ERROR] NVMe_ReadVuLog : Opening the file(%s) failed!!", run.arguments[0]);
    return ReportWritten(run, false, "the vendor log", run.arguments[0]);
  }
  return ReportWritten(run, true, "the vendor log", run.arguments[0]);
}

}  // namespace

std::vector<ServiceCommand> NvmeDiagnosticServiceCommands() {
  return {
      Command<kTalvex>(L"nvme-defects", L"OUT [--grown]", L"the initial (or grown) bad blocks of every core as CSV",
                       Defects),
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
      Command<kTalvex>(L"nvme-vu-log", L"OUT --length=BYTES [--a=N] [--b=N]",
                       L"the vendor log (selectors a and b), raw bytes", VuLog),
  };
}

}  // namespace flox::service
