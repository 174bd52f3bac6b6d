#pragma once
// One session of a program on a machine, the same for every program (flox in each front
// end, flox-service): open the machine and take its drives, do the program's work, keep
// the simulated machine's state, and judge what reached the log. The steps, their order
// and the exit codes they give are the same everywhere; each program says the session's
// events in its own words through a SessionVoice.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/LaunchOptions.h"
#include "app/MachineSession.h"

namespace flox {

// Receives what the user must know beyond the program's own output (a machine file that
// cannot be read or written, drives that cannot be opened).
using ProblemReport = std::function<void(std::wstring_view problem)>;

// The codes the session itself gives, in every program: 0 when the work ended so, 1 when
// the machine could not be used or its state not kept, 4 when not one line of the run
// reached the log file, its only lasting record of what was done to the drives.
inline constexpr std::int32_t kSessionDone = 0;
inline constexpr std::int32_t kSessionFailed = 1;
inline constexpr std::int32_t kSessionNotRecorded = 4;

// How a program speaks of the session's own events.
struct SessionVoice {
  // The log file the session's own lines go to. flox's main window sets the log path only
  // when it starts, so a line of the session before or after it needs the path named.
  std::wstring logFile;
  // Put after the level of the session's error lines: "" gives "[ERROR] ...",
  // "[flox-service]" gives "[ERROR][flox-service] ...".
  std::wstring logTag;
  // What the user must know: a machine that cannot be opened, drives that may be missing.
  ProblemReport tell;
  // What must reach the user even in a silent run: the drives were not locked, the
  // machine's state was not kept, log lines were lost.
  ProblemReport warn;
};

// The program's work on the open machine, with its drives taken; returns its exit code.
using SessionWork = std::function<std::int32_t()>;

// Hears the work's exit code once the work is done, while the machine is still open and
// its drives are still locked: the place for a lasting record of the run that must be
// written under the run's lock (before the machine's state is saved).
using SessionRecord = std::function<void(std::int32_t exitCode)>;

struct SessionResult {
  std::int32_t exitCode = kSessionFailed;
  // The code the run gave before a lost log made it kSessionNotRecorded.
  std::int32_t runExitCode = kSessionFailed;
  // What went wrong around the work (the machine, the log), for a report; empty when nothing.
  std::wstring problem;
};

// Opens the session's machine for the options, runs work, lets record write its record,
// saves the machine and judges the log (JudgeLogRecord). A machine that cannot be opened
// ends the session with kSessionFailed and work is not run; a state that cannot be saved
// turns a code of kSessionDone into kSessionFailed. The log's record is counted from the
// caller's last ResetLogRecord.
SessionResult RunSession(MachineSession& session, const LaunchOptions& options, const SessionVoice& voice,
                         const SessionWork& work, const SessionRecord& record = {});

// The last step of every way out of a program, a session's or an earlier refusal's: lines
// that could not be written to the log are told through voice.warn, and when not one line
// reached it the code becomes kSessionNotRecorded and the problem names the loss.
void JudgeLogRecord(SessionResult& result, const SessionVoice& voice);

}  // namespace flox
