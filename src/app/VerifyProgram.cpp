#include "app/VerifyProgram.h"

#include "app/ChangeHistoryFile.h"
#include "app/CommandLine.h"
#include "app/HistoryWriter.h"
#include "app/ProcessState.h"
#include "app/RunReport.h"
#include "app/StringTable.h"
#include "app/TextColumns.h"
#include "app/VerifyReport.h"
#include "app/VerifyScan.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::wstring Wide(std::string_view text) { return platform::Utf8ToWide(text); }

std::wstring DriveName(const VerifyRow& row) {
  return (row.driveNumber ? L"#" + std::to_wstring(*row.driveNumber) : std::wstring(L"(not found)")) + L" " +
         Wide(row.serial);
}

std::wstring Count(const std::optional<std::uint64_t>& count) {
  return count ? std::to_wstring(*count) : std::wstring(L"?");
}

}  // namespace

std::wstring VerifyExitCodeMeaning(std::int32_t exitCode) {
  switch (exitCode) {
    case kExitVerified: return L"every updated drive runs its target revision";
    case kExitWaitingForPowerCycle: return L"restart the computer (a cold power cycle), then verify again";
    case kExitNeedsAttention: return L"a drive reverted, failed or is missing: look at it";
    case kExitNothingToVerify: return L"the history holds no update of a drive of this computer";
    default: return L"the check could not be made";
  }
}

std::wstring VerifyRowsText(const std::vector<VerifyRow>& rows, std::int32_t exitCode) {
  std::vector<std::vector<std::wstring>> table {
      {L"No", L"Model", L"Serial", L"Bus", L"Runs", L"Target", L"Power cycles", L"Verdict", L"Why"}};
  for (const VerifyRow& row : rows) {
    table.push_back({row.driveNumber ? std::to_wstring(*row.driveNumber) : L"-", Wide(row.model), Wide(row.serial),
                     Wide(row.busRoute), Wide(row.revisionNow.value_or("-")), Wide(row.targetRevision.value_or("-")),
                     Count(row.powerCyclesThen) + L" \u2192 " + Count(row.powerCyclesNow),
                     Wide(VerifyVerdictName(row.verdict)), Wide(row.why)});
  }
  std::wstring text = AlignedColumns(table);
  const auto counts = CountVerdicts(rows);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    text += (i == 0 ? L"" : L", ") + Wide(VerifyVerdictName(kAllVerifyVerdicts[i])) + L" " + std::to_wstring(counts[i]);
  }
  return text + L"\n" + VerifyExitCodeMeaning(exitCode) + L"\n";
}

std::int32_t RunVerifyProgram(const LaunchOptions& options, MachineSession& session, const SessionVoice& voice,
                              const VerifyDisplay& show) {
  const std::wstring reportPath = ReportFilePathFromCommandLine(options.CommandLine);
  VerifyReport report;
  report.tool = LoadResourceString(IDS_TITLE);
  report.version = LoadResourceString(IDS_VERSION);
  report.host = platform::HostName();
  report.started = ReportTimeNow();
  report.simulatedMachine = options.SimulateFile;
  report.logFile = voice.logFile;
  // --no-history stops the check's own records, not its reading of the history.
  report.historyFile = options.HistoryFile.value_or(DefaultHistoryFilePath());
  std::wstring problem;  // why the check could not be made

  auto tell = [&](const std::wstring& text) {
    if (voice.tell) voice.tell(text);
  };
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
  if (!options.Error.empty()) {
    LogFilePath() = voice.logFile;
    tell(options.Error);
    SessionResult result {kExitNoneUpdated, kExitNoneUpdated, options.Error};
    JudgeLogRecord(result, voice);
    return finish(result);
  }

  const std::string host = platform::WideToUtf8(report.host);
  auto work = [&]() -> std::int32_t {
    LogFilePath() = voice.logFile;
    WriteLog(L"[INFO] Verify: the drives against the change history %s", report.historyFile);
    const ChangeHistoryRead history = ReadChangeHistory(report.historyFile);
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
  auto record = [&](std::int32_t) {
    const std::string time = platform::WideToUtf8(ReportTimeNow());
    const std::string version = platform::WideToUtf8(report.version);
    for (const VerifyRow& row : report.rows) {
      if (auto verifyRecord = VerifyRecord(row, host, version, time)) history.Append(*verifyRecord);
    }
    history.Finish();
  };

  const SessionResult result = RunSession(session, options, voice, work, record);
  if (problem.empty() && result.runExitCode != kExitNoneUpdated && show) show(report.rows, result.exitCode);
  return finish(result);
}

}  // namespace flox
