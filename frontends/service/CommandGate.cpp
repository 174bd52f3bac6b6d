#include "service/CommandGate.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "discovery/DriveCatalog.h"
#include "discovery/IdentifyText.h"
#include "log/LogFile.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

namespace family = service_family;

struct CommandFamily {
  std::wstring_view command;
  std::uint32_t family;
};

constexpr CommandFamily kCommandFamilies[] = {
    {L"version", family::kSataVendor},
    {L"fw-params", family::kSataVendor},
    {L"dev-info", family::kSataVendor},
    {L"defects", family::kSataVendor},
    {L"error-log", family::kSataVendor},
    {L"pe-count", family::kSataVendor},
    {L"smart-csv", family::kSataVendor},
    // The vendor SMART record exists on the QX301 only; the other classes refuse it
    // themselves, with their own log line.
    {L"smart-ext-csv", family::kSataVendor},
    {L"smart-ext-bin", family::kSataVendor},
    {L"backup", family::kSataVendor},
    {L"restore", family::kSataVendor},
    {L"set-pe-counts", family::kSataVendor},
    {L"set-serial", family::kSataVendor},
    {L"set-model", family::kSataVendor},
    {L"vth", family::kQx301Diagnostics},
    {L"uart", family::kQx301Diagnostics},
    {L"nvme-identify", family::kNvmeBasic},
    {L"nvme-smart", family::kNvmeBasic},
    {L"nvme-fw-slots", family::kNvmeBasic},
    {L"nvme-update", family::kNvmeBasic},
    {L"nvme-apst", family::kNvmeBasic},
    {L"nvme-defects", family::kNvmeVendorDiagnostics},
    {L"nvme-error-log", family::kNvmeVendorDiagnostics},
    {L"nvme-pe-count", family::kNvmeVendorDiagnostics},
    {L"nvme-smart-csv", family::kNvmeVendorDiagnostics},
    {L"nvme-smart-ext-csv", family::kNvmeVendorDiagnostics},
    {L"nvme-smart-ext-bin", family::kNvmeVendorDiagnostics},
    {L"nvme-vu-log", family::kNvmeVendorDiagnostics},
};

// What a drive outside the family is not, in the words the commands themselves use.
const char* NotInFamily(std::uint32_t bit) {
  switch (bit) {
    case family::kSataVendor: return "is not one of the maker's SATA drives";
    case family::kQx301Diagnostics: return "is not a QX301";
    case family::kNvmeBasic: return "is not an NVMe drive";
    default: return "is not one of the maker's NVMe drives with vendor diagnostics";
  }
}

std::string KindText(const DriveKind& kind) {
  const char* bus = kind.bus == DriveBus::Nvme ? "NVMe" : "SATA";
  if (!kind.known) return std::string("the drive catalog does not know this ") + bus + " drive";
  return "the drive catalog knows it as a " + Utf8(kind.name) + " drive";
}

int Refuse(ServiceRun& run, const std::string& reason) { return RefuseInService(run, reason + "; nothing was sent"); }

constexpr std::size_t kModelNumberLength = 40;
constexpr std::wstring_view kAllowUnknownModel = L"allow-unknown-model";

// A model name the catalog does not know makes the drive an unknown one at the next scan:
// still listed and addressable, but no maker command reaches it any more.
int CheckModelChange(ServiceRun& run) {
  const auto allow = run.options.find(std::wstring(kAllowUnknownModel));
  const bool allowed = allow != run.options.end();
  if (allowed) run.options.erase(allow);
  if (run.arguments.size() != 1) return kExitDone;  // the command tells its usage

  const std::wstring reported = TrimWhiteSpace(std::wstring_view(run.arguments[0]).substr(0, kModelNumberLength));
  const DriveKind& kind = KindOfModel(DriveBus::Sata, reported);
  if (kind.known) return kExitDone;
  // What follows from the new name, with "would" while it is refused and "will" once allowed.
  const auto consequence = [&run](const char* modal) {
    return Utf8(DescribeDrive(run.disk)) + ' ' + modal + " be listed as unknown afterwards (still addressable by " +
           "--drive=" + std::to_string(run.disk.PhysicalDriveNo) + " and --serial=" + Utf8(run.disk.GetSerialNumber()) +
           "), and the maker's commands, set-model included, " + modal + " no longer reach it";
  };
  if (!allowed) {
    return Refuse(run, "the drive catalog does not know the model name \"" + Utf8(reported) +
                           "\": " + consequence("would") + ". Add --allow-unknown-model if that is meant");
  }
  run.err << "flox-service: warning: the drive catalog does not know the model name \"" << Utf8(reported)
          << "\": " << consequence("will") << '\n';
  WriteLog(L"[WARNING][flox-service] set-model to a name the catalog does not know (%S) on %s", Utf8(reported).c_str(),
           DescribeDrive(run.disk));
  return kExitDone;
}

}  // namespace

std::optional<std::uint32_t> FamilyOfCommand(std::wstring_view commandName) {
  const auto found = std::find_if(std::begin(kCommandFamilies), std::end(kCommandFamilies),
                                  [&](const CommandFamily& row) { return row.command == commandName; });
  if (found == std::end(kCommandFamilies)) return std::nullopt;
  return found->family;
}

int CheckCommandApplies(const ServiceCommand& command, ServiceRun& run) {
  const DriveKind& kind = KindOfDisk(run.disk);
  if (const std::optional<std::uint32_t> bit = FamilyOfCommand(command.name); bit && (kind.families & *bit) == 0) {
    return Refuse(run, Utf8(command.name) + ": " + Utf8(DescribeDrive(run.disk)) + ' ' + NotInFamily(*bit) + " (" +
                           KindText(kind) + ")");
  }
  return command.name == L"set-model" ? CheckModelChange(run) : kExitDone;
}

}  // namespace flox::service
