#pragma once
// The commands of flox-service, the maker's service program, and the shape in which a
// family of drives adds its own.
//
// A family (the maker's SATA drives, and later others) contributes one file that builds
// its table: `std::vector<ServiceCommand> SataServiceCommands();` in SataCommands.cpp is
// the pattern; AllServiceCommands (ServiceProgram.h) merges the tables of every family.
// Each row names the family of drives it is for, and the table is the gate: before a
// command runs on the drive of --drive=N (and/or --serial=S), the drive catalog judges
// whether the row's family applies to the drive (CommandGate.cpp), and the command
// receives the drive as the family's disk class (FamilyClass below). A command for another
// kind of drive is refused there, with a clear error and exit 1, before anything is sent.
// Command names must be unique across the families.
//
// The drive listing (ServiceDrives.h) shows every drive the scan identified, whatever its
// bus and maker, with the number flox shows in its No column and its kind in the catalog.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/ChangeHistory.h"
#include "app/SessionRunner.h"
#include "discovery/DriveCatalog.h"
#include "disk/Disk.h"
#include "disk/DiskSataVarnex.h"
#include "nvme/DiskNVMeBase.h"
#include "nvme/DiskNVMeVarnex.h"

namespace flox::service {

// Exit codes of flox-service; the session's own (0, 1, 4) are those of every program.
inline constexpr int kExitDone = kSessionDone;
inline constexpr int kExitFailed = kSessionFailed;
inline constexpr int kExitUsage = 2;
// The command ran, but not one line reached the log file, its only lasting record.
inline constexpr int kExitNotRecorded = kSessionNotRecorded;

// What one run of a command works with.
struct ServiceRun {
  CDisk& disk;  // the drive as the scan found it, which the messages name
  std::int32_t driveNumber = -1;
  // The words after the command name, and its "--name=VALUE" options (name without the
  // dashes; a bare "--name" has an empty value).
  std::vector<std::wstring> arguments;
  std::map<std::wstring, std::wstring> options;
  std::ostream& out;  // results for the user
  std::ostream& err;  // errors and progress
  // The drive was named by --serial: a drive the catalog does not know is reached by the
  // commands that give it back a maker identity only when named that deliberately.
  bool namedBySerial = false;
  // The maker disk object that stands in for such a drive (CommandGate.cpp makes it); the
  // command then receives it instead of disk.
  std::unique_ptr<CDisk> makerStandIn = nullptr;
  // What the command sent to change the drive and how that ended, begun by NoteChange; the
  // change history's record of it is written once the command returns (ServiceHistory.h).
  // None while nothing that changes the drive was sent.
  std::optional<ChangeRecord> change = std::nullopt;
};

// The disk class that serves the drives of each family: the class a command of the family
// receives its drive as.
template <std::uint32_t Family>
struct FamilyClass;
template <>
struct FamilyClass<service_family::kSataVendor> {
  using Disk = CDiskSataVarnexBase;
};
template <>
struct FamilyClass<service_family::kQx301Diagnostics> {
  using Disk = CDiskSataVarnexQX301;
};
template <>
struct FamilyClass<service_family::kNvmeBasic> {
  using Disk = CDiskNVMeBase;
};
template <>
struct FamilyClass<service_family::kNvmeVendorDiagnostics> {
  using Disk = CDiskNVMeVarnexTalvex;
};
template <std::uint32_t Family>
using FamilyDisk = typename FamilyClass<Family>::Disk;

// Whether the disk is of the class that serves the family (false for a family no class
// serves): with the catalog's judgement, what the gate decides.
bool IsOfFamilyClass(std::uint32_t family, CDisk& disk);

// Makes a maker SATA disk speak with the configured enable code and vendor-mode key
// before a command of a SATA family runs on it.
void UseVendorModeSettings(CDiskSataVarnexBase& disk);

struct ServiceCommand {
  std::wstring_view name;     // "smart-ext-csv"
  std::wstring_view usage;    // what follows the name: "OUT"
  std::wstring_view summary;  // one line for --help
  // The service_family bit of the drives it is for. Set by Command<Family> with run, so
  // that the two cannot disagree.
  std::uint32_t family = 0;
  // Runs the command on the drive the gate admitted, of the family's class. Returns
  // kExitDone, kExitFailed or kExitUsage (wrong arguments for this command).
  std::function<int(ServiceRun&, CDisk&)> run;
  // A command that changes the drive asks for confirmation unless --yes is given, and
  // leaves a line in the log however it ends.
  bool writes = false;
  // Whether the arguments and options fit the command, judged before the question of a
  // command that writes, so that a wrong command line ends with kExitUsage before anything
  // is asked; null when run judges them alone.
  std::function<bool(const ServiceRun&)> argumentsFit = nullptr;
  // For a writing command that changes the drive only with some arguments and otherwise
  // just shows ("nvme-apst" shows APST, "nvme-apst off" switches it): whether these
  // arguments change it, so that it asks only then. Empty: every run of it writes.
  std::function<bool(const std::vector<std::wstring>& arguments)> writesWith = nullptr;

  // The same command, marked as changing the drive.
  ServiceCommand Writing(std::function<bool(const ServiceRun&)> fit,
                         std::function<bool(const std::vector<std::wstring>&)> with = nullptr) && {
    writes = true;
    argumentsFit = std::move(fit);
    writesWith = std::move(with);
    return std::move(*this);
  }
  // The same command, with its arguments judged before anything else.
  ServiceCommand Fits(std::function<bool(const ServiceRun&)> fit) && {
    argumentsFit = std::move(fit);
    return std::move(*this);
  }
};

// A row of a family's table: body runs with the drive as the family's class.
template <std::uint32_t Family>
ServiceCommand Command(std::wstring_view name, std::wstring_view usage, std::wstring_view summary,
                       std::function<int(ServiceRun&, FamilyDisk<Family>&)> body) {
  return {name, usage, summary, Family, [body = std::move(body)](ServiceRun& run, CDisk& disk) {
            // The gate admitted the drive only when IsOfFamilyClass holds for it.
            auto& served = static_cast<FamilyDisk<Family>&>(disk);
            if constexpr (std::is_base_of_v<CDiskSataVarnexBase, FamilyDisk<Family>>) UseVendorModeSettings(served);
            return body(run, served);
          }};
}

// A command line without arguments or options, as the commands that take none want it.
bool NoArguments(const ServiceRun& run);

// The table of each family.
std::vector<ServiceCommand> SataServiceCommands();
std::vector<ServiceCommand> NvmeServiceCommands();
std::vector<ServiceCommand> NvmeDiagnosticServiceCommands();

// Text for the user's terminal, in UTF-8.
std::string Utf8(std::wstring_view text);

// A command the drive did not carry out: "[ERROR][flox-service] <what> failed on drive N
// (model, serial)" in the log, after the lower layers' lines that say why, and
// "flox-service: <what> failed on drive N (model, serial) (details in the log)" on err;
// returns kExitFailed.
int ReportFailure(ServiceRun& run, std::string_view what);

// A refusal of this program's own, before anything is sent: "flox-service: <message>" on
// err and "[ERROR][flox-service] <message>" in the log; returns kExitFailed.
int RefuseInService(ServiceRun& run, const std::string& message);

// What a command changed on a drive, for its line in the log.
struct DriveChange {
  std::string field;   // "firmware revision", "APST", "serial number"
  std::string before;  // as the drive reported it before the command
  std::string after;   // what it holds now: the new value, or after a refusal what it kept
  std::string detail;  // what else a reader of the log needs ("image SHA-256 ..."), or empty
};

// Where a change that failed stopped, as its record in the change history says it.
inline constexpr const char* kStageDownload = "download";  // the drive did not take the firmware image
inline constexpr const char* kStageWrite = "write";        // the drive refused the change
// The drive took the change, but what it holds now could not be read back.
inline constexpr const char* kStageReadBack = "read-back";

// Something that changes the drive was sent (or tried): begins the change's record (once)
// and returns it, for a command to add what only it knows (a firmware image). The outcome
// is the command's own: success when it ends with kExitDone.
ChangeRecord& NoteChange(ServiceRun& run);
// The change failed at stage (kStageWrite, ...), for reason (in the log's words).
void NoteFailedChange(ServiceRun& run, std::string stage, std::string reason);

// Every change to a drive leaves one line in the log, the technician's only lasting record:
// "[INFO][flox-service] <command> on drive N (model, serial): <field> <before> -> <after>[; <detail>]"
// ("<field> still <before>" when nothing changed); and its record (NoteChange).
void LogChange(ServiceRun& run, std::string_view command, const DriveChange& change);

// A change the drive did not take, reported as ReportFailure does, with what the drive
// holds now in the same log line: "[ERROR][flox-service] <what> failed on drive N (model,
// serial): <field> ..."; its record fails at stage. Returns kExitFailed.
int ReportFailedChange(ServiceRun& run, std::string_view what, const DriveChange& change,
                       const char* stage = kStageWrite);

// A change the drive took whose result could not be read back afterwards (what: "reading
// the identify data after the update"): reported as ReportFailure does, and its record
// fails at kStageReadBack. Returns kExitFailed.
int ReportUnreadChange(ServiceRun& run, std::string_view what);

// What a command wrote into a file: "Wrote PATH" on out when written, otherwise the failure
// as ReportFailure says it; returns kExitDone or kExitFailed.
int ReportWritten(ServiceRun& run, bool written, std::string_view what, const std::wstring& path);

// A progress function for the long commands: "\rdone/total" on the std::ostream given as
// context, and a line break when done equals total.
void PrintProgress(void* errStream, std::int32_t total, std::int32_t done);

}  // namespace flox::service
