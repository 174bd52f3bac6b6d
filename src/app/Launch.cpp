#include "app/Launch.h"

#include <algorithm>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ProcessState.h"
#include "app/RunMode.h"
#include "app/RunReport.h"
#include "app/StringTable.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"

namespace flox {
namespace {

// Why a dry run checked no drive, from what the run learnt.
std::wstring NothingCheckedReason(const RunReport& run) {
  if (run.ran) {
    std::size_t ticked = 0;
    for (const DriveReport& drive : run.drives) ticked += drive.ticked ? 1 : 0;
    return L"none of the " + std::to_wstring(ticked) + L" ticked drives could be checked";
  }
  if (run.drives.empty()) return L"no drive was found";
  const bool anySupported =
      std::any_of(run.drives.begin(), run.drives.end(), [](const DriveReport& drive) { return drive.supported; });
  if (!anySupported) return L"no drive that this tool updates was found";
  return L"no run was started";
}

}  // namespace

std::int32_t RunProgram(platform::IDialogToolkit& toolkit, const LaunchOptions& options,
                        MachineSession& session, const ProblemReport& report, const ProblemReport& warn) {
  const bool silent = HasSilentOption(options.CommandLine);
  auto tell = [&](std::wstring_view problem) {
    if (!silent && report) report(problem);
  };
  auto tellEvenIfSilent = [&](std::wstring_view problem) {
    if (!silent) {
      tell(problem);
    } else if (warn) {
      warn(problem);
    }
  };
  ResetLogRecord();

  const std::wstring reportPath = ReportFilePathFromCommandLine(options.CommandLine);
  RunReport run;
  run.tool = LoadResourceString(IDS_TITLE);
  run.version = LoadResourceString(IDS_VERSION);
  run.host = platform::HostName();
  run.started = ReportTimeNow();
  run.simulatedMachine = options.SimulateFile;
  run.logFile = LogFilePathFromCommandLine(options.CommandLine, DefaultLogFilePath());
  // A check mode is one whatever it finds: a script reads the report of a dry run that
  // found nothing to check as that of a dry run.
  const RunMode mode = RunModeFromCommandLine(options.CommandLine);
  run.dryRun = mode.dryRun;
  run.skipCurrent = mode.skipCurrent;
  // Every way out passes here, so that a script that asked for a report always finds one
  // that gives the exit code, and the reason when the program could not work.
  auto finish = [&](std::int32_t exitCode, std::wstring problem) {
    // The log is the only lasting record of what was done to the drives: its loss is told
    // even in a silent run, and a run of which nothing was recorded says so in its code.
    run.runExitCode = exitCode;
    const LogRecordCounts record = LogRecord();
    if (record.lost > 0) {
      const std::wstring lost = L"the log file " + LogFilePath() + L" could not be written: " +
                                std::to_wstring(record.lost) + L" of " +
                                std::to_wstring(record.lost + record.written) + L" lines are lost";
      tellEvenIfSilent(lost);
      if (record.written == 0) {
        problem = lost + (problem.empty() ? L"" : L"; " + problem);
        exitCode = kExitNotRecorded;
      }
    }
    if (reportPath.empty()) return exitCode;
    run.ended = ReportTimeNow();
    run.exitCode = exitCode;
    run.problem = problem;
    for (DriveReport& drive : run.drives) drive.deviceNode = session.DeviceNode(drive.driveNumber);
    if (!WriteRunReport(reportPath, run)) {
      WriteLog(L"[ERROR] The report cannot be written to %s", reportPath);
      tell(L"the report cannot be written to " + reportPath);
    }
    return exitCode;
  };

  if (!options.Error.empty()) {
    tell(options.Error);
    return finish(kExitNoneUpdated, options.Error);
  }
  // A front end that captures machines does so before it gets here.
  if (options.CaptureMachineFile) {
    const std::wstring problem = L"this program does not capture machines; flox --capture-machine does";
    tell(problem);
    return finish(kExitNoneUpdated, problem);
  }

  std::wstring error;
  if (!session.Open(options, error)) {
    // In a silent run the log is the only place where the reason can be found.
    LogFilePath() = run.logFile;
    WriteLog(L"[ERROR] %s", error);
    tell(error);
    return finish(kExitNoneUpdated, error);
  }
  if (const std::wstring warning = session.LockWarning(); !warning.empty()) {
    LogFilePath() = run.logFile;
    WriteLog(L"[WARNING] %s", warning);
    tellEvenIfSilent(warning);
  }
  const std::wstring accessProblem = session.AccessProblem();
  if (!accessProblem.empty()) tell(accessProblem);

  CFLOX_WindowsApp application(toolkit, session.Machine(), &run);
  application.InitInstance(options.CommandLine);
  std::int32_t exitCode = application.ExitInstance();
  if (run.dryRun && exitCode == kExitNoneUpdated) {
    WriteLog(L"[INFO] Dry run ends with exit code %d: %s", exitCode, NothingCheckedReason(run));
  }

  // A machine whose state was not kept is a run whose result is lost: said even in a
  // silent run, and a run that would have ended 0 ends 1.
  if (!session.Save(error)) {
    const std::wstring problem = L"the simulated machine's state was not saved: " + error;
    LogFilePath() = run.logFile;
    WriteLog(L"[ERROR] %s", problem);
    tellEvenIfSilent(problem);
    if (exitCode == kExitAllUpdated) exitCode = kExitNoneUpdated;
    return finish(exitCode, accessProblem.empty() ? problem : accessProblem + L"; " + problem);
  }
  return finish(exitCode, accessProblem);
}

}  // namespace flox
