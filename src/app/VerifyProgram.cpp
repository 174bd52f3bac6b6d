/*
 * Checks the drives of this computer against the change history and reports the result.
 * RunVerifyProgram hands RunSession two callbacks: work reads the history, scans the drives and
 * fills report.rows, and record turns those rows into new history records. Both share report and
 * problem with finish, which runs last on either path and writes the report if a path was given.
 * Faulty options skip the session and go straight to finish.
 */
#include "app/VerifyProgram.h"

#include "app/ChangeHistoryFile.h"
#include "app/CommandLine.h"
#include "app/HistoryWriter.h"
#include "app/ProcessState.h"
#include "app/RunReport.h"
#include "app/StringTable.h"
#include "app/VerifyReport.h"
#include "app/VerifyScan.h"
#include "app/VerifyText.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::wstring Wide(std::string_view text) { return platform::Utf8ToWide(text); }

// Rows built from the history alone have no drive number: "#2 SERIAL" for a found drive, "(not
// found) SERIAL" for the others.
std::wstring DriveName(const VerifyRow& row) {
  return (row.driveNumber ? L"#" + std::to_wstring(*row.driveNumber) : std::wstring(L"(not found)")) + L" " +
         Wide(row.serial);
}

}  // namespace

std::int32_t RunVerifyProgram(const LaunchOptions& options, MachineSession& session, const SessionVoice& voice,
                              const VerifyDisplay& show) {
  const std::wstring reportPath = ReportFilePathFromCommandLine(options.CommandLine);
  VerifyReport report;
  // Assigns the base part only, so the verify members of report are left as they are.
  static_cast<ReportFrame&>(report) = OpenReportFrame(options.SimulateFile, voice.logFile);
  // --no-history stops the check's own records, not its reading of the history.
  report.historyFile = options.HistoryFile.value_or(DefaultHistoryFilePath());
  std::wstring problem;  // why the check could not be made

  auto tell = [&](const std::wstring& text) {
    if (voice.tell) voice.tell(text);
  };
  // Joins the check's own problem with the session's, as "check; session", and fills the closing
  // fields of the report. A report that cannot be written is logged and told, but the exit code
  // stays the same.
  auto finish = [&](SessionResult result) {
    if (!problem.empty()) result.problem = result.problem.empty() ? problem : problem + L"; " + result.problem;
    if (reportPath.empty()) return result.exitCode;
    report.ended = ReportTimeNow();
    report.exitCode = result.exitCode;
    report.runExitCode = result.runExitCode;
    report.problem = result.problem;
    if (!WriteVerifyReport(reportPath, report)) {
      WriteLog(L"[ERROR] The report cannot be written to %s", reportPath);
      tell(L"the report cannot be written to " + reportPath);
    }
    return result.exitCode;
  };
  // The log path is set here because work, which sets it otherwise, does not run on this path.
  if (!options.Error.empty()) {
    LogFilePath() = voice.logFile;
    tell(options.Error);
    SessionResult result {kExitNoneUpdated, kExitNoneUpdated, options.Error};
    JudgeLogRecord(result, voice);
    return finish(result);
  }

  // The history holds UTF-8, so the host is converted once and serves both to pick this computer's
  // records and to sign the new ones.
  const std::string host = platform::WideToUtf8(report.host);
  // Returns the run's exit code. Each early return comes before report.rows is filled, so a check
  // that could not be made leaves record nothing to append.
  auto work = [&]() -> std::int32_t {
    LogFilePath() = voice.logFile;
    WriteLog(L"[INFO] Verify: the drives against the change history %s", report.historyFile);
    const ChangeHistoryRead history = ReadChangeHistory(report.historyFile);
    // Warnings do not end the check; only a history that is not ok does.
    for (const std::wstring& warning : history.warnings) {
      WriteLog(L"[WARNING] %s", warning);
      tell(warning);
    }
    if (!history.ok) {
      problem = L"the change history cannot be read: " + history.error;
      WriteLog(L"[ERROR] %s", problem);
      tell(problem);
      return kExitNoneUpdated;
    }
    // Drives the program may not see would all be "missing": a claim the check cannot make.
    // The session has told the user why already.
    if (const std::wstring access = session.AccessProblem(); !access.empty()) {
      problem = L"the drives of this computer cannot all be read: " + access;
      WriteLog(L"[ERROR] %s", problem);
      return kExitNoneUpdated;
    }
    // An absent result is a failed scan, with the reason left in problem. An empty list is a valid
    // result: the drives of the history are then judged as not found.
    std::optional<std::vector<FoundDrive>> found = ScanDrivesNow(problem);
    if (!found) {
      WriteLog(L"[ERROR] %s", problem);
      tell(problem);
      return kExitNoneUpdated;
    }
    report.rows = JudgeFoundDrives(history.records, host, *found);
    const std::int32_t exitCode = VerifyExitCode(report.rows);
    for (const VerifyRow& row : report.rows) {
      WriteLog(L"[INFO] Verify %s: %s (%s)", DriveName(row), Wide(VerifyVerdictName(row.verdict)), Wide(row.why));
    }
    WriteLog(L"[INFO] Verify ends with exit code %d: %s", exitCode, VerifyExitCodeMeaning(exitCode));
    return exitCode;
  };

  // The check's records go in under the run's lock, as an update's do.
  HistoryWriter history(options, voice.logFile, voice.warn);
  // Time and version are taken once, so all records of one check carry the same stamp. Rows for
  // which VerifyRecord gives nothing are passed over.
  auto record = [&](std::int32_t) {
    const std::string time = platform::WideToUtf8(ReportTimeNow());
    const std::string version = platform::WideToUtf8(report.version);
    for (const VerifyRow& row : report.rows) {
      if (auto verifyRecord = VerifyRecord(row, host, version, time)) history.Append(*verifyRecord);
    }
    history.Finish();
  };

  const SessionResult result = RunSession(session, options, voice, work, record);
  // The display gets the session's final exit code, which is kept apart from the run's own; an
  // empty show is allowed.
  if (problem.empty() && result.runExitCode != kExitNoneUpdated && show) show(report.rows, result.exitCode);
  return finish(result);
}

}  // namespace flox
