#include "app/Launch.h"

#include <algorithm>
#include <optional>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/HistoryWriter.h"
#include "app/ProcessState.h"
#include "app/RunMode.h"
#include "app/RunReport.h"
#include "app/SessionRunner.h"
#include "app/StringTable.h"
#include "app/UpdateHistory.h"
#include "app/VerifyText.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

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

std::int32_t RunProgram(platform::IDialogToolkit& toolkit, const LaunchOptions& options, MachineSession& session,
                        const ProblemReport& report, const ProblemReport& warn, const VerifyDisplay& showVerify) {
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
  static_cast<ReportFrame&>(run) =
      OpenReportFrame(options.SimulateFile, LogFilePathFromCommandLine(options.CommandLine, DefaultLogFilePath()));
  // A check mode is one whatever it finds: a script reads the report of a dry run that
  // found nothing to check as that of a dry run.
  const RunMode mode = RunModeFromCommandLine(options.CommandLine);
  run.dryRun = mode.dryRun;
  run.skipCurrent = mode.skipCurrent;
  const SessionVoice voice {run.logFile, L"", tell, tellEvenIfSilent};
  // Every way out passes here, so that a script that asked for a report always finds one
  // that gives the exit code, and the reason when the program could not work.
  auto finish = [&](const SessionResult& result) {
    run.runExitCode = result.runExitCode;
    if (reportPath.empty()) return result.exitCode;
    run.ended = ReportTimeNow();
    run.exitCode = result.exitCode;
    run.problem = result.problem;
    for (DriveReport& drive : run.drives) drive.deviceNode = session.DeviceNode(drive.driveNumber);
    if (!WriteRunReport(reportPath, run)) {
      WriteLog(L"[ERROR] The report cannot be written to %s", reportPath);
      tell(L"the report cannot be written to " + reportPath);
    }
    return result.exitCode;
  };
  // A refusal before the session: the log's record is judged as at the end of a session.
  auto refuse = [&](const std::wstring& problem) {
    tell(problem);
    SessionResult result {kExitNoneUpdated, kExitNoneUpdated, problem};
    JudgeLogRecord(result, voice);
    return finish(result);
  };

  if (options.Verify) {
    VerifyDisplay show = showVerify;
    if (!show) {
      show = [&toolkit](const std::vector<VerifyRow>& rows, std::int32_t exitCode) {
        toolkit.ShowMessageBox({VerifyRowsText(rows, exitCode), L"", platform::MessageBoxButtons::Ok});
      };
    }
    return RunVerifyProgram(options, session, voice, silent ? VerifyDisplay {} : show);
  }
  if (!options.Error.empty()) return refuse(options.Error);
  // A front end that captures machines does so before it gets here.
  if (options.CaptureMachineFile) {
    return refuse(L"this program does not capture machines; flox --capture-machine does");
  }
  // A front end that prints the history does so before it gets here.
  if (options.History) return refuse(L"this program does not print the change history; flox --history does");

  // The change history is written under the run's lock, so that two runs never interleave
  // their records; each drive's record as soon as the run has finished with the drive, so
  // that a run stopped half way keeps the records of the drives it had done, and every
  // run of the window (Start pressed again) records its own drives.
  HistoryWriter history(options, voice.logFile, tellEvenIfSilent);
  auto recordDrive = [&](const DriveReport& drive) {
    if (std::optional<ChangeRecord> record = UpdateDriveRecord(run, drive, platform::WideToUtf8(ReportTimeNow()))) {
      history.Append(*record);
    }
  };
  auto recordHistory = [&](std::int32_t) { history.Finish(); };

  // The application outlives the session's end, as the main window outlives the run.
  std::optional<CFLOX_WindowsApp> application;
  return finish(RunSession(
      session, options, voice,
      [&] {
        application.emplace(toolkit, session.Machine(), &run, recordDrive);
        application->InitInstance(options.CommandLine);
        const std::int32_t exitCode = application->ExitInstance();
        if (run.dryRun && exitCode == kExitNoneUpdated) {
          WriteLog(L"[INFO] Dry run ends with exit code %d: %s", exitCode, NothingCheckedReason(run));
        }
        return exitCode;
      },
      recordHistory));
}

}  // namespace flox
