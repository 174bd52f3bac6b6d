#include "service/CommandGate.h"

#include <ostream>
#include <string>
#include <vector>

#include "discovery/DiskScanFields.h"
#include "discovery/DriveCatalog.h"
#include "discovery/SataDiskFactory.h"
#include "disk/IdentifyText.h"
#include "disk/VendorModeSettings.h"
#include "log/LogFile.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

namespace family = service_family;

// What a drive outside the family is not.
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
                             "the catalog knows, and \"" +
                             Utf8(name) + "\" is none");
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
  const std::string note = Utf8(DescribeDrive(run.disk)) +
                           " is not in the drive catalog; named by its serial number, " + Utf8(command.name) +
                           " treats it as one of the maker's SATA drives, to give it back a model " +
                           "name the catalog knows";
  run.err << "flox-service: warning: " << note << '\n';
  WriteLog(L"[WARNING][flox-service] %S", note);
  return kExitDone;
}

}  // namespace

// The model name decides the drive's row in the catalog at the next scan. A name of another
// row makes it another kind of drive (a "Varnex" name alone, one in boot mode), to which
// other commands apply; a name the catalog does not know makes it an unknown one: still
// listed and addressable, but no maker command reaches it any more. Either is confirmed
// first; giving an unknown drive (named by its serial number) back a known name is the undo.
int CheckNewModelName(ServiceRun& run, std::wstring_view command, std::wstring_view modelName, bool allowed) {
  const std::wstring reported = TrimWhiteSpace(modelName.substr(0, kModelNumberLength));
  const DriveKind& kind = KindOfModel(DriveBus::Sata, reported);
  if (KeepsCatalogRow(run.disk, reported) || (run.makerStandIn && kind.known)) return kExitDone;
  const std::string judged =
      kind.known ? "the drive catalog knows the model name \"" + Utf8(reported) + "\" as another kind of drive"
                 : "the drive catalog does not know the model name \"" + Utf8(reported) + '"';
  // What follows from the new name, with "would" while it is refused and "will" once allowed.
  const auto consequence = [&run, &kind](const char* modal) {
    if (kind.known) {
      return Utf8(DescribeDrive(run.disk)) + ", a " + Utf8(KindOfDisk(run.disk).name) + " drive, " + modal + " be a " +
             Utf8(kind.name) + " drive afterwards";
    }
    return Utf8(DescribeDrive(run.disk)) + ' ' + modal + " be listed as unknown afterwards (still addressable by " +
           "--drive=" + std::to_string(run.disk.PhysicalDriveNo) + " and --serial=" + Utf8(run.disk.GetSerialNumber()) +
           "), and the maker's commands other than restore and set-model by --serial " + modal + " no longer reach it";
  };
  if (!allowed)
    return Refuse(run, judged + ": " + consequence("would") + ". Add --allow-unknown-model if that is meant");
  run.err << "flox-service: warning: " << judged << ": " << consequence("will") << '\n';
  WriteLog(L"[WARNING][flox-service] %s to a name %S (%S) on %s", std::wstring(command),
           kind.known ? "of another kind of drive" : "the catalog does not know", Utf8(reported).c_str(),
           DescribeDrive(run.disk));
  return kExitDone;
}

bool IsOfFamilyClass(std::uint32_t bit, CDisk& disk) {
  switch (bit) {
    case family::kSataVendor: return dynamic_cast<FamilyDisk<family::kSataVendor>*>(&disk) != nullptr;
    case family::kQx301Diagnostics: return dynamic_cast<FamilyDisk<family::kQx301Diagnostics>*>(&disk) != nullptr;
    case family::kNvmeBasic: return dynamic_cast<FamilyDisk<family::kNvmeBasic>*>(&disk) != nullptr;
    case family::kNvmeVendorDiagnostics:
      return dynamic_cast<FamilyDisk<family::kNvmeVendorDiagnostics>*>(&disk) != nullptr;
    default: return false;
  }
}

void UseVendorModeSettings(CDiskSataVarnexBase& disk) {
  const VendorModeSettings settings = LoadVendorModeSettings();
  disk.SetVendorEnableCode(settings.EnableCode);
  disk.SetVendorModeKey(settings.Key);
}

CDisk* AdmitCommand(const ServiceCommand& command, ServiceRun& run) {
  const DriveKind& kind = KindOfDisk(run.disk);
  const std::string refusal = Utf8(command.name) + ": " + Utf8(DescribeDrive(run.disk)) + ' ' +
                              NotInFamily(command.family) + " (" + KindText(kind) + ")";
  if ((kind.families & command.family) == 0) {
    if (!CanGiveBackIdentity(command, run, kind)) {
      Refuse(run, refusal);
      return nullptr;
    }
    if (StandInForMakerDrive(command, run) != kExitDone) return nullptr;
  }
  CDisk& disk = run.makerStandIn ? *run.makerStandIn : run.disk;
  // The catalog and the class the factory chose agree for every drive; were they ever
  // not to, the command is refused as for any drive outside its family.
  if (!IsOfFamilyClass(command.family, disk)) {
    Refuse(run, refusal);
    return nullptr;
  }
  if (command.name == L"set-model" && CheckModelChange(run) != kExitDone) return nullptr;
  return &disk;
}

}  // namespace flox::service
