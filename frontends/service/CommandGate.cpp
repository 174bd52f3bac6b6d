#include "service/CommandGate.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "discovery/DiskScanFields.h"
#include "discovery/DriveCatalog.h"
#include "discovery/SataDiskFactory.h"
#include "disk/IdentifyText.h"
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

// set-model's name is judged before the question, with --allow-unknown-model taken out of
// the options once judged.
int CheckModelChange(ServiceRun& run) {
  const auto allow = run.options.find(std::wstring(kAllowUnknownModel));
  const bool allowed = allow != run.options.end();
  if (allowed) run.options.erase(allow);
  if (run.arguments.size() != 1) return kExitDone;  // the command tells its usage
  return CheckNewModelName(run, L"set-model", run.arguments[0], allowed);
}

// set-model or restore with a name the catalog does not know turns a maker drive into an
// unknown one, which no maker command reaches. So that the mistake can be undone, these two
// commands still reach an unknown SATA drive when it is named by its serial number, to give
// it back a name the catalog knows (set-model's name is judged here, restore's backup by
// the command). Named by number alone, an unknown drive stays out of reach: it may well be
// another maker's, to which the maker's vendor commands must not go.
bool CanGiveBackIdentity(const ServiceCommand& command, const ServiceRun& run, const DriveKind& kind) {
  return !kind.known && kind.bus == DriveBus::Sata && run.namedBySerial &&
         (command.name == L"restore" || command.name == L"set-model");
}

int StandInForMakerDrive(const ServiceCommand& command, ServiceRun& run) {
  if (command.name == L"set-model" && run.arguments.size() == 1) {
    const std::wstring name = TrimWhiteSpace(std::wstring_view(run.arguments[0]).substr(0, kModelNumberLength));
    if (!KindOfModel(DriveBus::Sata, name).known) {
      return Refuse(run, "set-model: " + Utf8(DescribeDrive(run.disk)) +
                             " is not in the drive catalog; named by its serial number it takes back only a model name "
                             "the catalog knows, and \"" + Utf8(name) + "\" is none");
    }
  }
  std::vector<std::uint8_t> identify;
  std::int32_t length = 0;
  if (!run.disk.GetIdentify(identify, length)) {
    return Refuse(run, Utf8(command.name) + ": " + Utf8(DescribeDrive(run.disk)) + " did not answer IDENTIFY");
  }
  DiskScanInfo info = ScanFieldsOf(run.disk);
  info.IdentifyData = identify.data();
  info.IdentifyDataSize = identify.size();
  run.makerStandIn = CreateSataDiskAs(info, SataDiskClass::VarnexBase);
  const std::string note = Utf8(DescribeDrive(run.disk)) + " is not in the drive catalog; named by its serial number, " +
                           Utf8(command.name) + " treats it as one of the maker's SATA drives, to give it back a model " +
                           "name the catalog knows";
  run.err << "flox-service: warning: " << note << '\n';
  WriteLog(L"[WARNING][flox-service] %S", note);
  return kExitDone;
}

}  // namespace

// A model name the catalog does not know makes the drive an unknown one at the next scan:
// still listed and addressable, but no maker command reaches it any more.
int CheckNewModelName(ServiceRun& run, std::wstring_view command, std::wstring_view modelName, bool allowed) {
  const std::wstring reported = TrimWhiteSpace(modelName.substr(0, kModelNumberLength));
  const DriveKind& kind = KindOfModel(DriveBus::Sata, reported);
  if (kind.known) return kExitDone;
  // What follows from the new name, with "would" while it is refused and "will" once allowed.
  const auto consequence = [&run](const char* modal) {
    return Utf8(DescribeDrive(run.disk)) + ' ' + modal + " be listed as unknown afterwards (still addressable by " +
           "--drive=" + std::to_string(run.disk.PhysicalDriveNo) + " and --serial=" + Utf8(run.disk.GetSerialNumber()) +
           "), and the maker's commands other than restore and set-model by --serial " + modal + " no longer reach it";
  };
  if (!allowed) {
    return Refuse(run, "the drive catalog does not know the model name \"" + Utf8(reported) +
                           "\": " + consequence("would") + ". Add --allow-unknown-model if that is meant");
  }
  run.err << "flox-service: warning: the drive catalog does not know the model name \"" << Utf8(reported)
          << "\": " << consequence("will") << '\n';
  WriteLog(L"[WARNING][flox-service] %s to a name the catalog does not know (%S) on %s", std::wstring(command),
           Utf8(reported).c_str(), DescribeDrive(run.disk));
  return kExitDone;
}

std::optional<std::uint32_t> FamilyOfCommand(std::wstring_view commandName) {
  const auto found = std::find_if(std::begin(kCommandFamilies), std::end(kCommandFamilies),
                                  [&](const CommandFamily& row) { return row.command == commandName; });
  if (found == std::end(kCommandFamilies)) return std::nullopt;
  return found->family;
}

int CheckCommandApplies(const ServiceCommand& command, ServiceRun& run) {
  const DriveKind& kind = KindOfDisk(run.disk);
  if (const std::optional<std::uint32_t> bit = FamilyOfCommand(command.name); bit && (kind.families & *bit) == 0) {
    const std::string refusal = Utf8(command.name) + ": " + Utf8(DescribeDrive(run.disk)) + ' ' + NotInFamily(*bit) +
                                " (" + KindText(kind) + ")";
    if (!CanGiveBackIdentity(command, run, kind)) return Refuse(run, refusal);
    if (const int status = StandInForMakerDrive(command, run); status != kExitDone) return status;
  }
  return command.name == L"set-model" ? CheckModelChange(run) : kExitDone;
}

}  // namespace flox::service
