// The commands of the maker's SATA drives: the diagnostics of src/diagnostics and the
// disk's own vendor operations, on the drive of --drive=N.
//
// Every failure that ends a command with exit code 1 leaves its reason in the log: the
// lower layers log what the drive refused, and this file logs what it refuses itself (a
// file that cannot be read or written, a backup of another drive) and, last, which command
// failed on which drive. A drive of another kind never gets here (CommandGate.cpp).
#include <algorithm>
#include <optional>
#include <ostream>

#include "diagnostics/VarnexDiagnostics.h"
#include "discovery/DriveCatalog.h"
#include "disk/DiskSataVarnex.h"
#include "disk/IdentifyText.h"
#include "disk/VendorModeSettings.h"
#include "log/LogFile.h"
#include "platform/TextCodec.h"
#include "platform/wire/VarnexVendor.h"
#include "service/CommandGate.h"
#include "service/CommandLineNumber.h"
#include "service/FileArguments.h"
#include "service/ServiceCommand.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

// A refusal of this program's own: the reason on the error stream and in the log.
int Refuse(ServiceRun& run, const std::wstring& reason) { return RefuseInService(run, Utf8(reason)); }

namespace family = service_family;
using MakerDisk = CDiskSataVarnexBase;
using Qx301 = CDiskSataVarnexQX301;

// "F-L", or "N" for both ends; the first not above the last.
bool Range(const std::wstring& text, std::int32_t& first, std::int32_t& last) {
  const std::size_t dash = text.find(L'-');
  if (!ParseNumber(std::wstring_view(text).substr(0, dash), first)) return false;
  if (dash == std::wstring::npos) last = first;
  else if (!ParseNumber(std::wstring_view(text).substr(dash + 1), last)) return false;
  return first <= last;
}

// A command whose one argument is the output file.
template <typename Export>
std::function<int(ServiceRun&, MakerDisk&)> ToFile(Export exportTo, std::string_view what) {
  return [exportTo, what](ServiceRun& run, MakerDisk& disk) {
    if (run.arguments.size() != 1 || !run.options.empty()) return kExitUsage;
    if (!OutputFileUsable(run, run.arguments[0])) return kExitFailed;
    return ReportWritten(run, exportTo(disk, run.arguments[0]) != 0, what, run.arguments[0]);
  };
}

// A command whose output file is optional: without it the export writes its own file at
// the default place (beside the program, or in the current folder of an installed one).
template <typename Export>
std::function<int(ServiceRun&, MakerDisk&)> ToFileOrDefault(Export exportTo, std::string_view what) {
  return [exportTo, what](ServiceRun& run, MakerDisk& disk) {
    if (run.arguments.size() > 1 || !run.options.empty()) return kExitUsage;
    std::wstring path = run.arguments.empty() ? std::wstring() : run.arguments[0];
    if (!path.empty() && !OutputFileUsable(run, path)) return kExitFailed;
    return exportTo(run, disk, path, what);
  };
}

// The customer code names the SMART attributes and a row of the device information. A
// class that cannot read it (a drive in boot mode) keeps the code the factory gave it.
bool CustomerCodeRead(MakerDisk& disk) { return !disk.ReadsCustomerCode() || disk.UpdateCustomerCode() != 0; }

int InternalVersion(ServiceRun& run, MakerDisk& disk) {
  const std::wstring version = disk.GetInternalFWVersion();
  if (version.empty()) return ReportFailure(run, "reading the internal firmware version");
  run.out << Utf8(version) << '\n';
  return kExitDone;
}

int Defects(ServiceRun& run, MakerDisk& disk) {
  std::int32_t type = 0;
  if (run.arguments.size() != 1 || run.options.size() != 1 || run.options.count(L"type") == 0 ||
      !ParseNumber(run.options.at(L"type"), type)) {
    return kExitUsage;
  }
  if (!OutputFileUsable(run, run.arguments[0])) return kExitFailed;
  std::int32_t count = 0;
  const std::int32_t result = diagnostics::GetSTDFALog_DefectList(disk, type, run.arguments[0], count);
  if (result != 0) run.out << count << " defects of type " << type << '\n';
  return ReportWritten(run, result != 0, "reading the defect list", run.arguments[0]);
}

constexpr std::wstring_view kReplaceIdentity = L"replace-identity";
constexpr std::wstring_view kIdentityOnly = L"identity-only";
constexpr std::wstring_view kAllowUnknownModel = L"allow-unknown-model";

bool Given(const ServiceRun& run, std::wstring_view option) { return run.options.count(std::wstring(option)) != 0; }

// One backup file, and no option but those the command knows.
bool OneBackupFile(const ServiceRun& run, std::initializer_list<std::wstring_view> known) {
  return run.arguments.size() == 1 && !run.arguments[0].empty() &&
         std::all_of(run.options.begin(), run.options.end(), [known](const auto& option) {
           return std::find(known.begin(), known.end(), option.first) != known.end();
         });
}
bool RestoreArguments(const ServiceRun& run) {
  return OneBackupFile(run, {kReplaceIdentity, kIdentityOnly, kAllowUnknownModel});
}
bool EraseCountArguments(const ServiceRun& run) { return OneBackupFile(run, {kReplaceIdentity}); }

// A backup carries a drive's identity: writing it into a drive that reports another
// serial number or drive number gives that drive the serial number, model and erase
// counts of the backup's drive. That is done only when asked for by name
// (--replace-identity), never by a --yes meant for an ordinary restore. The backup, or
// nothing (refused) when it must not or cannot be used; it is read whole and checked
// before anything goes to the drive.
std::optional<diagnostics::DiskBackup> BackupFor(ServiceRun& run, MakerDisk& disk) {
  const std::wstring& path = run.arguments[0];
  std::string problem;
  std::optional<diagnostics::DiskBackup> backup = diagnostics::ReadDiskBackup(path, problem);
  if (!backup) {
    Refuse(run, path + L" is not a backup that can be written: " + platform::Utf8ToWide(problem));
    return std::nullopt;
  }
  const bool sameSerial = backup->SerialNumber == platform::WideToAnsi(disk.GetSerialNumber());
  if (sameSerial && backup->DriveNumber == disk.PhysicalDriveNo) return backup;
  const std::wstring origin = L"drive " + std::to_wstring(backup->DriveNumber) + L" (serial " +
                              platform::AnsiToWide(backup->SerialNumber) + L")";
  // A drive outside the catalog is reached only to be given back its own identity.
  if (run.makerStandIn && !sameSerial) {
    Refuse(run, path + L" was taken from " + origin + L", not from " + DescribeDrive(disk) +
                    L", which is not in the drive catalog: only a backup of its own gives it back its identity");
    return std::nullopt;
  }
  if (!Given(run, kReplaceIdentity)) {
    Refuse(run, path + L" was taken from " + origin + L", not from " + DescribeDrive(disk) +
                    L". Writing it gives this drive that drive's identity; add --replace-identity if that is meant.");
    return std::nullopt;
  }
  run.err << "flox-service: warning: giving " << Utf8(DescribeDrive(disk)) << " the identity of " << Utf8(origin)
          << '\n';
  WriteLog(L"[WARNING][flox-service] giving %s the identity of %s", DescribeDrive(disk), origin);
  return backup;
}

// Commands whose one argument is a backup file.
template <typename Body>
std::function<int(ServiceRun&, MakerDisk&)> FromBackup(Body body) {
  return [body](ServiceRun& run, MakerDisk& disk) {
    const std::optional<diagnostics::DiskBackup> backup = BackupFor(run, disk);
    return backup ? body(run, disk, *backup) : kExitFailed;
  };
}

// A change of several writes that failed: what failed and what the drive holds now, named
// as it now is.
int ChangeFailed(ServiceRun& run, std::string_view what, const CDisk& disk, const diagnostics::RestoreReport& report) {
  const std::string text =
      std::string(what) + " failed on " + Utf8(DescribeDrive(disk)) + ": " + report.failure + "; " + report.holds;
  WriteLog(L"[ERROR][flox-service] %S", text);
  NoteFailedChange(run, kStageWrite, std::string(what) + " failed: " + report.failure + "; " + report.holds);
  run.err << "flox-service: " << text << " (details in the log)\n";
  return kExitFailed;
}

int Restore(ServiceRun& run, MakerDisk& disk, const diagnostics::DiskBackup& backup) {
  const std::wstring& path = run.arguments[0];
  // The backup writer's one exception to a whole backup: a drive that refused its erase
  // counts is backed up with "EraseCounts,0". Such a file gives the identity alone, which
  // is written only when asked for by name.
  const bool identityOnly = Given(run, kIdentityOnly);
  if (backup.EraseCounts.empty() && !identityOnly) {
    return Refuse(run, path +
                           L" holds no erase counts (EraseCounts,0: the drive refused them when the backup was "
                           L"taken). Add --identity-only to write its serial number and model alone.");
  }
  if (!backup.EraseCounts.empty() && identityOnly) {
    return Refuse(run, path +
                           L" holds erase counts, and a backup is written whole: --identity-only is only for a "
                           L"backup without them (EraseCounts,0)");
  }
  const std::wstring model = platform::AnsiToWide(backup.ModelName);
  if (run.makerStandIn && !KindOfModel(DriveBus::Sata, model).known) {
    return Refuse(run, DescribeDrive(disk) + L" is not in the drive catalog, and " + path +
                           L" does not give it back a model name the catalog knows");
  }
  if (CheckNewModelName(run, L"restore", model, Given(run, kAllowUnknownModel)) != kExitDone) return kExitFailed;
  diagnostics::RestoreReport report;
  if (diagnostics::RestoreDiskInfo(disk, backup, {.eraseCounts = !identityOnly, .identity = true}, report) == 0) {
    return ChangeFailed(run, "restoring the backup", disk, report);
  }
  NoteChange(run);
  run.out << "Restored " << Utf8(path) << " into " << Utf8(DescribeDrive(disk)) << '\n';
  return kExitDone;
}

int SetEraseCounts(ServiceRun& run, MakerDisk& disk, const diagnostics::DiskBackup& backup) {
  if (backup.EraseCounts.empty()) return Refuse(run, run.arguments[0] + L" holds no erase counts");
  diagnostics::RestoreReport report;
  if (diagnostics::RestoreDiskInfo(disk, backup, {.eraseCounts = true, .identity = false}, report) == 0) {
    return ChangeFailed(run, "writing the erase counts", disk, report);
  }
  NoteChange(run);
  run.out << "Wrote the erase counts of " << Utf8(run.arguments[0]) << " into " << Utf8(DescribeDrive(disk)) << '\n';
  return kExitDone;
}

bool OneText(const ServiceRun& run) { return run.arguments.size() == 1 && !run.arguments[0].empty(); }

// set-serial and set-model: one vendor write, and one line in the log that says what the
// drive held and holds now (the name as the drive stores it: cut to its field, blank-padded,
// which the identify text shows trimmed).
template <std::int32_t (MakerDisk::*Change)(const std::wstring&), const char* Field, std::size_t Length>
int ChangeIdentity(ServiceRun& run, MakerDisk& disk) {
  const bool serial = Change == &MakerDisk::ChangeSerialNumber;
  const std::wstring before = serial ? disk.GetSerialNumber() : disk.GetModelName();
  const std::wstring asked = TrimWhiteSpace(std::wstring_view(run.arguments[0]).substr(0, Length));
  DriveChange change {Field, Utf8(before), Utf8(asked), {}};
  if ((disk.*Change)(run.arguments[0]) == 0) {
    change.after = change.before;
    change.detail = "asked for " + Utf8(asked);
    return ReportFailedChange(run, "changing the identity", change);
  }
  LogChange(run, serial ? "set-serial" : "set-model", change);
  return kExitDone;
}

constexpr char kSerialNumberField[] = "serial number";
constexpr char kModelNumberField[] = "model number";

int Uart(ServiceRun& run, Qx301& disk) {
  std::int32_t first = 0;
  std::int32_t last = 0;
  if (run.arguments.size() != 3 || !ParseNumber(run.arguments[0], first) || !ParseNumber(run.arguments[1], last) ||
      last < first || !run.options.empty()) {
    return kExitUsage;
  }
  if (!OutputFileUsable(run, run.arguments[2])) return kExitFailed;
  return ReportWritten(run, diagnostics::GetUARTLog(disk, run.arguments[2], first, last, PrintProgress, &run.err) != 0,
                       "reading the UART log", run.arguments[2]);
}

// Options --blocks=F-L and --word-lines=F-L, and --channel, --ce, --lun, --mode (0 SLC,
// 2 TLC) and --step (0: 3), each 0 when not given; the file OUT when given.
int Vth(ServiceRun& run, Qx301& disk) {
  VthRequest request;
  bool blocks = false;
  bool wordLines = false;
  for (const auto& [name, value] : run.options) {
    bool valid = false;
    if (name == L"blocks") valid = blocks = Range(value, request.FirstBlock, request.LastBlock);
    else if (name == L"word-lines") valid = wordLines = Range(value, request.FirstWordLine, request.LastWordLine);
    else if (name == L"channel") valid = ParseNumber(value, request.Channel);
    else if (name == L"ce") valid = ParseNumber(value, request.Ce);
    else if (name == L"lun") valid = ParseNumber(value, request.Lun);
    else if (name == L"mode") valid = ParseNumber(value, request.CellMode);
    else if (name == L"step") valid = ParseNumber(value, request.ReadStep);
    if (!valid) return kExitUsage;
  }
  // Word lines travel to the drive as 16-bit numbers.
  if (run.arguments.size() > 1 || !blocks || !wordLines || request.LastWordLine > platform::wire::kVthMaxWordLine) {
    return kExitUsage;
  }
  if (!run.arguments.empty()) {
    if (!OutputFileUsable(run, run.arguments[0])) return kExitFailed;
    request.ResultFilePath = run.arguments[0];
  }
  const std::int32_t result = diagnostics::GetVthInfo(disk, request, PrintProgress, &run.err);
  return ReportWritten(run, result != 0, "reading the Vth distribution", request.ResultFilePath);
}

}  // namespace

std::vector<ServiceCommand> SataServiceCommands() {
  using namespace diagnostics;
  constexpr auto kSata = family::kSataVendor;
  constexpr auto kQx301 = family::kQx301Diagnostics;
  return {
      Command<kSata>(L"version", L"", L"the internal firmware version", InternalVersion).Fits(NoArguments),
      Command<kSata>(L"fw-params", L"[OUT]", L"NAND parameters into OUT (default: Temp_FWParam.csv)",
                     ToFileOrDefault(
                         [](ServiceRun& run, MakerDisk& disk, std::wstring& path, std::string_view what) {
                           const std::int32_t result = GetFWParameterAsCSVFile(disk, path);
                           return ReportWritten(run, result != 0, what, path);
                         },
                         "reading the NAND parameters")),
      Command<kSata>(L"dev-info", L"[OUT]", L"device information into OUT (default: Temp_FWDevInfo.csv)",
                     ToFileOrDefault(
                         [](ServiceRun& run, MakerDisk& disk, std::wstring& path, std::string_view what) {
                           if (!CustomerCodeRead(disk)) return ReportFailure(run, "reading the customer code");
                           const std::int32_t result = GetFWDeviceInfoAsCSVFile(disk, path);
                           return ReportWritten(run, result != 0, what, path);
                         },
                         "reading the device information")),
      Command<kSata>(L"defects", L"--type=T OUT", L"the defect list of type T", Defects),
      Command<kSata>(L"error-log", L"OUT", L"program, read and erase errors",
                     ToFile(GetSTDFALog_ErrLogs, "reading the error logs")),
      Command<kSata>(L"pe-count", L"OUT", L"erase counts of the system, buffer and user blocks",
                     ToFile(GetSTDFALog_PECount, "reading the erase counts")),
      // The attribute names depend on the customer, so an unread customer code fails the
      // report rather than name it for the wrong one.
      Command<kSata>(
          L"smart-csv", L"OUT", L"SMART attributes with names and thresholds",
          ToFile([](MakerDisk& disk,
                    const std::wstring& path) { return CustomerCodeRead(disk) ? GetSTDFALog_SMART(disk, path) : 0; },
                 "reading SMART")),
      // The vendor SMART record exists on the QX301 only; the other classes refuse it
      // themselves, with their own log line.
      Command<kSata>(L"smart-ext-csv", L"OUT", L"QX301: the vendor SMART record, field by field",
                     ToFile(GetSTDFALog_SMART_EXTENSION, "reading the vendor SMART record")),
      Command<kSata>(L"smart-ext-bin", L"OUT", L"QX301: the vendor SMART record, its 3908 bytes",
                     ToFile(GetSTDFALog_SMART_EXTENSION_BIN, "reading the vendor SMART record")),
      Command<kSata>(L"backup", L"[OUT]", L"identity and erase counts into OUT (default: N_Backup.csv)",
                     ToFileOrDefault(
                         [](ServiceRun& run, MakerDisk& disk, std::wstring& path, std::string_view what) {
                           const std::int32_t result = BackupDiskInfo(disk, path);
                           return ReportWritten(run, result != 0, what, path);
                         },
                         "the backup")),
      Command<kSata>(L"restore", L"FILE [--replace-identity] [--identity-only] [--allow-unknown-model]",
                     L"write a backup's serial, model and erase counts back", FromBackup(Restore))
          .Writing(RestoreArguments),
      Command<kSata>(L"set-pe-counts", L"FILE [--replace-identity]", L"write only the erase counts of a backup",
                     FromBackup(SetEraseCounts))
          .Writing(EraseCountArguments),
      Command<kSata>(L"set-serial", L"S", L"change the serial number (20 characters at most)",
                     ChangeIdentity<&MakerDisk::ChangeSerialNumber, kSerialNumberField, 20>)
          .Writing([](const ServiceRun& run) { return OneText(run) && run.options.empty(); }),
      Command<kSata>(L"set-model", L"M [--allow-unknown-model]", L"change the model number (40 characters at most)",
                     ChangeIdentity<&MakerDisk::ChangeModelNumber, kModelNumberField, 40>)
          .Writing([](const ServiceRun& run) {
            return OneText(run) && std::all_of(run.options.begin(), run.options.end(),
                                               [](const auto& option) { return option.first == kAllowUnknownModel; });
          }),
      Command<kQx301>(L"vth", L"--blocks=F-L --word-lines=F-L [--channel= --ce= --lun= --mode= --step=] [OUT]",
                      L"QX301: threshold-voltage distribution into OUT (default: Dist_CH..._<time>.csv)", Vth),
      Command<kQx301>(L"uart", L"FIRST LAST OUT", L"QX301: pages FIRST to LAST of the UART log", Uart),
  };
}

}  // namespace flox::service
