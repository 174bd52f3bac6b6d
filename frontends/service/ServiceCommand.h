#pragma once
// The commands of flox-service, the maker's service program, and the shape in which a
// family of drives adds its own.
//
// A family (the maker's SATA drives, and later others) contributes one file that builds
// its table: `std::vector<ServiceCommand> SataServiceCommands();` in SataCommands.cpp is
// the pattern. main.cpp merges the tables of every family (AllServiceCommands there) and runs
// the one command the user named on the drive of --drive=N (and/or --serial=S). Before it
// runs, the drive catalog judges whether the command's family (CommandGate.cpp) applies to
// the drive; a command for another kind is refused with a clear error and exit 1. Command
// names must be unique across the families.
//
// The drive listing (ServiceDrives.h) shows every drive the scan identified, whatever its
// bus and maker, with the number flox shows in its No column and its kind in the catalog.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk/Disk.h"

namespace flox::service {

// Exit codes of flox-service.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// The command ran, but not one line reached the log file, its only lasting record.
inline constexpr int kExitNotRecorded = 4;

// What one run of a command works with.
struct ServiceRun {
  CDisk& disk;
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
  // The maker disk object that stands in for such a drive (CommandGate.cpp makes it).
  std::unique_ptr<CDisk> makerStandIn = nullptr;
};

struct ServiceCommand {
  std::wstring_view name;     // "smart-ext-csv"
  std::wstring_view usage;    // what follows the name: "OUT"
  std::wstring_view summary;  // one line for --help
  // A command that changes the drive asks for confirmation unless --yes is given, and
  // leaves a line in the log however it ends.
  bool writes = false;
  // Returns kExitDone, kExitFailed or kExitUsage (wrong arguments for this command).
  std::function<int(ServiceRun&)> run;
  // Whether the arguments and options fit the command, judged before the question of a
  // command that writes, so that a wrong command line ends with kExitUsage before anything
  // is asked; null when run judges them alone.
  std::function<bool(const ServiceRun&)> argumentsFit = nullptr;
  // For a writing command that changes the drive only with some arguments and otherwise
  // just shows ("nvme-apst" shows APST, "nvme-apst off" switches it): whether these
  // arguments change it, so that it asks only then. Empty: every run of it writes.
  std::function<bool(const std::vector<std::wstring>& arguments)> writesWith = nullptr;
};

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

// Every change to a drive leaves one line in the log, the technician's only lasting record:
// "[INFO][flox-service] <command> on drive N (model, serial): <field> <before> -> <after>[; <detail>]"
// ("<field> still <before>" when nothing changed).
void LogChange(const ServiceRun& run, std::string_view command, const DriveChange& change);

// A change the drive did not take, reported as ReportFailure does, with what the drive
// holds now in the same log line: "[ERROR][flox-service] <what> failed on drive N (model,
// serial): <field> ..."; returns kExitFailed.
int ReportFailedChange(ServiceRun& run, std::string_view what, const DriveChange& change);

// A progress function for the long commands: "\rdone/total" on the std::ostream given as
// context, and a line break when done equals total.
void PrintProgress(void* errStream, std::int32_t total, std::int32_t done);

}  // namespace flox::service
