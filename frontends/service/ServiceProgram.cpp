#include "service/ServiceProgram.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/CommandLine.h"
#include "app/HistoryWriter.h"
#include "app/LaunchOptions.h"
#include "app/SessionRunner.h"
#include "discovery/DiskManager.h"
#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/TextCodec.h"
#include "service/CommandGate.h"
#include "service/ServiceDrives.h"
#include "service/ServiceHistory.h"

namespace flox::service {
namespace {

const ServiceCommand* FindCommand(std::span<const ServiceCommand> commands, std::wstring_view name) {
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [name](const ServiceCommand& command) { return command.name == name; });
  return found == commands.end() ? nullptr : &*found;
}

// A writing command goes on only after the user typed "yes". Any other answer, or none,
// leaves a line in the log: the technician's record that the drive was offered the change
// and kept what it had.
bool Confirmed(const ServiceCommand& command, const CDisk& disk, std::istream& in, std::ostream& out) {
  out << Utf8(command.name) << " changes " << Utf8(DescribeDrive(disk)) << ". Type yes to go on: " << std::flush;
  std::string answer;
  const bool answered = static_cast<bool>(std::getline(in, answer));
  answer.erase(answer.find_last_not_of(" \t\r") + 1);
  if (answered && (answer == "yes" || answer == "YES" || answer == "y")) return true;
  WriteLog(L"[INFO][flox-service] %s on %s not confirmed (%S); nothing was sent", command.name, DescribeDrive(disk),
           answered ? "the answer was not yes" : "no answer");
  return false;
}

// Whether this run of the command changes the drive (and so asks first).
bool Writes(const ServiceCommand& command, const ServiceOptions& options) {
  return command.writes && (!command.writesWith || command.writesWith(options.Arguments));
}

// The drives are scanned, the command run; the manager goes with the run.
struct ScanScope {
  ~ScanScope() { CDiskManager::DestroyInstance(); }
};

// "drive N", "drive with serial S" (after an article if one is given) or "drive N with
// serial S", as the user named it.
std::string NamedAs(const ServiceOptions& options, std::string_view article = {}) {
  std::string text = options.Drive ? "drive " + std::to_string(*options.Drive)
                                   : (article.empty() ? "" : std::string(article) + ' ') + "drive";
  if (options.Serial) text += " with serial " + Utf8(*options.Serial);
  return text;
}

// The one drive that --drive and --serial name. Several drives share a number when they are
// members of a RAID set, and a serial number may be given twice by mistake: a service
// command must never guess which of them it changes.
CDisk* TheNamedDrive(const ServiceOptions& options, std::ostream& err) {
  const std::vector<CDisk*> drives = SelectDrives(options.Drive, options.Serial);
  if (drives.size() == 1) return drives.front();
  std::string reason;
  if (drives.empty()) {
    reason = "there is no " + NamedAs(options);
  } else {
    reason = NamedAs(options, "the") + " names " + std::to_string(drives.size()) + " drives";
    if (!options.Serial) {
      reason += " (members of a RAID set); name one with --serial=S:";
      for (const CDisk* disk : drives) reason += ' ' + Utf8(disk->GetSerialNumber());
    } else if (!options.Drive) {
      reason += "; name one with --drive=N as well:";
      for (const CDisk* disk : drives) reason += ' ' + std::to_string(disk->PhysicalDriveNo);
    } else {
      reason += "; the service commands work on one drive only";
    }
  }
  err << "flox-service: " << reason << (drives.empty() ? " (run without a command to list the drives)\n" : "\n");
  WriteLog(L"[ERROR][flox-service] %S", reason.c_str());
  return nullptr;
}

}  // namespace

std::wstring ServiceHelpText(std::span<const ServiceCommand> commands) {
  std::wstring text =
      L"Usage: flox-service [--simulate=FILE [--fast] [--save-machine=FILE]] [--log=FILE]\n"
      L"                    [--history-file=FILE | --no-history]\n"
      L"                    [[--drive=N] [--serial=S] COMMAND [ARGUMENTS] [--yes]]\n"
      L"\n"
      L"Service diagnostics for the maker's drives. Without a command, lists every drive\n"
      L"with the number flox shows in its No column and the kind the drive catalog knows it\n"
      L"as (\"unknown\" for another maker's drive); a command runs only on drives it is for.\n"
      L"\n"
      L"  --simulate=FILE      work on the simulated machine described by FILE\n"
      L"  --fast               the simulated drives answer at once instead of taking their\n"
      L"                       time (no effect on real drives)\n"
      L"  --save-machine=FILE  afterwards, write the simulated machine's state to FILE\n"
      L"  --log=FILE, /log=FILE, /l=FILE\n"
      L"                       log file (default: VARNEX.txt beside the program, or\n"
      L"                       /var/log/flox/VARNEX.txt when installed in /usr/bin)\n"
      L"  --history-file=FILE, /history-file=FILE\n"
      L"                       append one record for each change a command makes to a\n"
      L"                       drive (or tries to) to this change history, as flox does\n"
      L"                       (JSON Lines; default: history.jsonl beside the program, or\n"
      L"                       /var/lib/flox/history.jsonl when installed in /usr/bin);\n"
      L"                       one that cannot be written is said and does not change\n"
      L"                       the exit code\n"
      L"  --no-history, /no-history\n"
      L"                       write no change history\n"
      L"  --drive=N            the drive to work on\n"
      L"  --serial=S           the drive with this serial number (alone, or to tell apart\n"
      L"                       the members of a RAID set, which share one drive number)\n"
      L"  --allow-unknown-model  set-model, restore: accept a model name the drive catalog\n"
      L"                       does not know, or knows as another kind of drive (the drive\n"
      L"                       is listed as that kind, or as unknown, afterwards)\n"
      L"  --identity-only      restore: write the serial number and model of a backup taken\n"
      L"                       while the drive refused its erase counts (EraseCounts,0)\n"
      L"  --yes, -y            do not ask before a command that changes the drive\n"
      L"  --help, -h           this text\n"
      L"  --version            the version\n"
      L"\n"
      L"Commands:\n";
  for (const ServiceCommand& command : commands) {
    std::wstring head = FormatText(L"  %s %s", command.name, command.usage);
    if (head.size() < 34) head.resize(34, L' ');
    const wchar_t* asks = !command.writes      ? L""
                          : command.writesWith ? L" (asks first when it changes the drive)"
                                               : L" (asks first)";
    text += FormatText(L"%s %s%s\n", head, command.summary, asks);
  }
  text +=
      L"\n"
      L"fw-params, dev-info, backup and vth without OUT write a file of their own name\n"
      L"beside the program, or in the current folder when the program is installed (in\n"
      L"/usr/bin and the like). A number (--drive, --type, ranges, pages, --length, --a,\n"
      L"--b) is decimal or 0x hexadecimal.\n"
      L"\n"
      L"Exit status: 0 done (or the drives listed); 1 failed (details in the log), and an\n"
      L"unknown option, as in flox; 2 wrong command (unknown command, no drive or no\n"
      L"command, wrong arguments); 4 lines were to be logged and not one reached the log.\n"
      L"Working on the drives of this computer needs root.\n";
  return text;
}

namespace {

// The scan, then the listing or the one command; the machine is open.
int ScanAndRun(const ServiceOptions& options, const ServiceCommand* command, MachineSession& session,
               HistoryWriter& history, std::istream& in, std::ostream& out, std::ostream& err) {
  ScanScope scope;
  // Every drive the scan identifies is a service target, not only those flox updates.
  CDiskManager::GetInstance()->SetKeepNvmeDisks(true);
  CDiskManager::GetInstance()->SetKeepUnlistedSataDisks(true);
  CDiskManager::GetInstance()->ScanDisks();
  if (command == nullptr) {
    ListDrives(out, [&session](int number) { return session.DeviceNode(number); });
    // A listing leaves its line too, so that a log that cannot be written is noticed before
    // a command's change depends on it.
    WriteLog(L"[INFO][flox-service] listed %d drives", static_cast<int>(ScannedDrives().size()));
    return kExitDone;
  }

  CDisk* disk = TheNamedDrive(options, err);
  if (disk == nullptr) return kExitFailed;
  ServiceRun run {*disk, disk->PhysicalDriveNo, options.Arguments, options.CommandOptions, out, err};
  run.namedBySerial = options.Serial.has_value();
  const auto usage = [&] {
    std::string given;
    for (const std::wstring& argument : options.Arguments) given += ' ' + Utf8(argument);
    for (const auto& [name, value] : run.options)
      given += " --" + Utf8(name) + (value.empty() ? "" : '=' + Utf8(value));
    err << "flox-service: wrong arguments for " << Utf8(command->name) << ':'
        << (given.empty() ? std::string(" none given") : given) << "\nusage: flox-service --drive=N "
        << Utf8(command->name) << ' ' << Utf8(command->usage) << '\n';
    return kExitUsage;
  };
  // The command's row is its gate: a drive of another kind is refused first, then a wrong
  // command line, both before anything is asked or changed.
  CDisk* target = AdmitCommand(*command, run);
  if (target == nullptr) return kExitFailed;
  if (command->argumentsFit && !command->argumentsFit(run)) return usage();
  if (Writes(*command, options) && !options.Yes && !Confirmed(*command, *disk, in, out)) {
    err << "flox-service: " << Utf8(command->name) << " not confirmed; the drive was left as it was\n";
    return kExitFailed;
  }

  const ChangeRecord asFound = DriveAsFound(run);
  const int status = command->run(run, *target);
  // The record is written the moment the change ends, while the run still holds the
  // machine's lock, so that two runs never interleave their records.
  RecordChange(history, command->name, asFound, run, *target, status);
  if (status == kExitUsage) usage();
  return status;
}

}  // namespace

int RunService(const ServiceOptions& options, std::span<const ServiceCommand> commands, MachineSession& session,
               std::istream& in, std::ostream& out, std::ostream& err) {
  if (!options.Error.empty()) {
    err << "flox-service: " << Utf8(options.Error) << '\n';
    return options.UnknownOption ? kExitFailed : kExitUsage;
  }
  const ServiceCommand* command = nullptr;
  if (!options.Command.empty()) {
    command = FindCommand(commands, options.Command);
    if (command == nullptr) {
      err << "flox-service: unknown command " << Utf8(options.Command) << " (see --help)\n";
      return kExitUsage;
    }
  }

  LogFilePath() = options.LogFile ? *options.LogFile : DefaultLogFilePath();
  ResetLogRecord();
  LaunchOptions machineOptions;
  machineOptions.SimulateFile = options.SimulateFile;
  machineOptions.SaveMachineFile = options.SaveMachineFile;
  machineOptions.Fast = options.Fast;
  machineOptions.HistoryFile = options.HistoryFile;
  machineOptions.NoHistory = options.NoHistory;
  const auto say = [&err](std::wstring_view problem) { err << "flox-service: " << Utf8(problem) << '\n'; };
  const SessionVoice voice {LogFilePath(), L"[flox-service]", say, say};
  HistoryWriter history(machineOptions, voice.logFile, say);
  return RunSession(
             session, machineOptions, voice,
             [&] {
               const int status = ScanAndRun(options, command, session, history, in, out, err);
               // A reader that went away (flox-service | head) takes the rest of the output with it;
               // what was done to the drive still stands and is in the log, so the code stays the
               // command's.
               if (!out.flush()) {
                 WriteLog(L"[WARNING][flox-service] the output could not all be written: its reader went away");
                 err << "flox-service: the output could not all be written: its reader went away\n";
               }
               return status;
             },
             // Said once, even when the command failed; a lost history leaves the code alone.
             [&history](int) { history.Finish(); })
      .exitCode;
}

std::vector<ServiceCommand> AllServiceCommands() {
  std::vector<ServiceCommand> commands = SataServiceCommands();
  for (ServiceCommand& command : NvmeServiceCommands()) commands.push_back(std::move(command));
  for (ServiceCommand& command : NvmeDiagnosticServiceCommands()) commands.push_back(std::move(command));
  return commands;
}

std::string Utf8(std::wstring_view text) { return platform::WideToUtf8(std::wstring(text)); }

int ReportFailure(ServiceRun& run, std::string_view what) {
  WriteLog(L"[ERROR][flox-service] %S failed on %s", what, DescribeDrive(run.disk));
  run.err << "flox-service: " << what << " failed on " << Utf8(DescribeDrive(run.disk)) << " (details in the log)\n";
  return kExitFailed;
}

int RefuseInService(ServiceRun& run, const std::string& message) {
  run.err << "flox-service: " << message << '\n';
  WriteLog(L"[ERROR][flox-service] %s", platform::Utf8ToWide(message));
  return kExitFailed;
}

bool NoArguments(const ServiceRun& run) { return run.arguments.empty() && run.options.empty(); }

int ReportWritten(ServiceRun& run, bool written, std::string_view what, const std::wstring& path) {
  if (!written) return ReportFailure(run, what);
  run.out << "Wrote " << Utf8(path) << '\n';
  return kExitDone;
}

void PrintProgress(void* errStream, std::int32_t total, std::int32_t done) {
  auto& stream = *static_cast<std::ostream*>(errStream);
  stream << "\r" << done << '/' << total << std::flush;
  if (done == total) stream << '\n';
}

}  // namespace flox::service
