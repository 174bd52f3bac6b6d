#include "app/SessionRunner.h"

#include "app/ProcessState.h"
#include "log/LogFile.h"

namespace flox {
namespace {

static_assert(kSessionDone == kExitAllUpdated && kSessionFailed == kExitNoneUpdated &&
                  kSessionNotRecorded == kExitNotRecorded,
              "the session's codes are flox's own");

void Say(const ProblemReport& report, std::wstring_view problem) {
  if (report) report(problem);
}

// The session's own lines go to the log the program named, whether or not the program has
// set its path yet.
void LogError(const SessionVoice& voice, const std::wstring& problem) {
  LogFilePath() = voice.logFile;
  WriteLog(L"[ERROR]%s %s", voice.logTag, problem);
}

}  // namespace

SessionResult RunSession(MachineSession& session, const LaunchOptions& options, const SessionVoice& voice,
                         const SessionWork& work, const SessionRecord& record) {
  SessionResult result;
  std::wstring error;
  if (!session.Open(options, error)) {
    // In a silent run the log is the only place where the reason can be found.
    LogError(voice, error);
    Say(voice.tell, error);
    result.exitCode = kSessionFailed;
    result.problem = error;
    JudgeLogRecord(result, voice);
    return result;
  }
  if (const std::wstring warning = session.LockWarning(); !warning.empty()) {
    LogFilePath() = voice.logFile;
    WriteLog(L"[WARNING] %s", warning);
    Say(voice.warn, warning);
  }
  const std::wstring accessProblem = session.AccessProblem();
  if (!accessProblem.empty()) Say(voice.tell, accessProblem);

  result.exitCode = work ? work() : kSessionDone;
  if (record) record(result.exitCode);
  result.problem = accessProblem;

  // A machine whose state was not kept is a run whose result is lost: said even in a
  // silent run, and a run that would have ended 0 ends 1.
  if (!session.Save(error)) {
    const std::wstring problem = L"the simulated machine's state was not saved: " + error;
    LogError(voice, problem);
    Say(voice.warn, problem);
    if (result.exitCode == kSessionDone) result.exitCode = kSessionFailed;
    result.problem = accessProblem.empty() ? problem : accessProblem + L"; " + problem;
  }
  JudgeLogRecord(result, voice);
  return result;
}

void JudgeLogRecord(SessionResult& result, const SessionVoice& voice) {
  result.runExitCode = result.exitCode;
  const LogRecordCounts record = LogRecord();
  if (record.lost == 0) return;
  const std::wstring lost = L"the log file " + LogFilePath() + L" could not be written: " +
                            std::to_wstring(record.lost) + L" of " + std::to_wstring(record.lost + record.written) +
                            L" lines are lost";
  Say(voice.warn, lost);
  if (record.written == 0) {
    result.problem = lost + (result.problem.empty() ? L"" : L"; " + result.problem);
    result.exitCode = kSessionNotRecorded;
  }
}

}  // namespace flox
