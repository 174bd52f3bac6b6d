#include "service/ServiceProgram.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/CommandLine.h"
#include "app/LaunchOptions.h"
#include "discovery/DiskManager.h"
#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/TextCodec.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

const ServiceCommand* FindCommand(std::span<const ServiceCommand> commands, std::wstring_view name) {
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [name](const ServiceCommand& command) { return command.name == name; });
  return found == commands.end() ? nullptr : &*found;
}

// A writing command goes on only after the user typed "yes".
bool Confirmed(const ServiceCommand& command, const CDisk& disk, std::istream& in, std::ostream& out) {
  out << Utf8(command.name) << " changes " << Utf8(DescribeDrive(disk))
      << ". Type yes to go on: " << std::flush;
  std::string answer;
  if (!std::getline(in, answer)) return false;
  answer.erase(answer.find_last_not_of(" \t\r") + 1);
  return answer == "yes" || answer == "YES" || answer == "y";
}

// The drives are scanned, the command run; the manager goes with the run.
struct ScanScope {
  ~ScanScope() { CDiskManager::DestroyInstance(); }
};

}  // namespace

std::wstring ServiceHelpText(std::span<const ServiceCommand> commands) {
  std::wstring text =
      L"Usage: flox-service [--simulate=FILE [--fast] [--save-machine=FILE]] [--log=FILE]\n"
      L"                    [--drive=N COMMAND [ARGUMENTS] [--yes]]\n"
      L"\n"
      L"Service diagnostics for the maker's drives. Without a command, lists the drives\n"
      L"with the numbers flox shows in its No column.\n"
      L"\n"
      L"  --simulate=FILE      work on the simulated machine described by FILE\n"
      L"  --fast               the simulated drives answer at once instead of taking their\n"
      L"                       time (no effect on real drives)\n"
      L"  --save-machine=FILE  afterwards, write the simulated machine's state to FILE\n"
      L"  --log=FILE           log file (default: VARNEX.txt beside the program, or\n"
      L"                       /var/log/flox/VARNEX.txt when installed in /usr/bin)\n"
      L"  --drive=N            the drive to work on\n"
      L"  --yes, -y            do not ask before a command that changes the drive\n"
      L"  --help, -h           this text\n"
      L"  --version            the version\n"
      L"\n"
      L"Commands:\n";
  for (const ServiceCommand& command : commands) {
    std::wstring head = FormatText(L"  %s %s", command.name, command.usage);
    if (head.size() < 34) head.resize(34, L' ');
    text += FormatText(L"%s %s%s\n", head, command.summary, command.writes ? L" (asks first)" : L"");
  }
  text +=
      L"\n"
      L"Exit status: 0 done, 1 failed (details in the log), 2 wrong command line.\n"
      L"Working on the drives of this computer needs root.\n";
  return text;
}

int RunService(const ServiceOptions& options, std::span<const ServiceCommand> commands,
               MachineSession& session, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!options.Error.empty()) {
    err << "flox-service: " << Utf8(options.Error) << '\n';
    return kExitUsage;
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
  LaunchOptions machineOptions;
  machineOptions.SimulateFile = options.SimulateFile;
  machineOptions.SaveMachineFile = options.SaveMachineFile;
  machineOptions.Fast = options.Fast;
  std::wstring error;
  if (!session.Open(machineOptions, error)) {
    err << "flox-service: " << Utf8(error) << '\n';
    return kExitFailed;
  }
  if (const std::wstring problem = session.AccessProblem(); !problem.empty()) {
    err << "flox-service: " << Utf8(problem) << '\n';
  }

  ScanScope scope;
  // The NVMe drives the scan classifies are service targets too.
  CDiskManager::GetInstance()->SetKeepNvmeDisks(true);
  CDiskManager::GetInstance()->ScanDisks();
  if (command == nullptr) {
    ListDrives(out, [&session](int number) { return session.DeviceNode(number); });
    return kExitDone;
  }

  const std::vector<CDisk*> drives = DrivesNumbered(*options.Drive);
  if (drives.empty()) {
    err << "flox-service: there is no drive " << *options.Drive << " (run without a command to list the drives)\n";
    return kExitFailed;
  }
  // RAID members share their adapter drive's number; a service command must never guess
  // which of them it changes.
  if (drives.size() > 1) {
    err << "flox-service: drive " << *options.Drive << " names " << drives.size()
        << " drives (members of a RAID set); the service commands work on one drive only\n";
    return kExitFailed;
  }
  CDisk* disk = drives.front();
  if (command->writes && !options.Yes && !Confirmed(*command, *disk, in, out)) {
    err << "flox-service: " << Utf8(command->name) << " not confirmed; the drive was left as it was\n";
    return kExitFailed;
  }

  ServiceRun run {*disk, *options.Drive, options.Arguments, options.CommandOptions, out, err};
  int status = command->run(run);
  if (status == kExitUsage) {
    err << "flox-service: usage: flox-service --drive=N " << Utf8(command->name) << ' ' << Utf8(command->usage)
        << '\n';
  }
  if (!session.Save(error)) {
    err << "flox-service: " << Utf8(error) << '\n';
    if (status == kExitDone) status = kExitFailed;
  }
  return status;
}

std::string Utf8(std::wstring_view text) { return platform::WideToUtf8(std::wstring(text)); }

int ReportFailure(ServiceRun& run, std::string_view what) {
  run.err << "flox-service: " << what << " failed on " << Utf8(DescribeDrive(run.disk)) << " (details in the log)\n";
  return kExitFailed;
}

void PrintProgress(void* errStream, std::int32_t total, std::int32_t done) {
  auto& stream = *static_cast<std::ostream*>(errStream);
  stream << "\r" << done << '/' << total << std::flush;
  if (done == total) stream << '\n';
}

}  // namespace flox::service
