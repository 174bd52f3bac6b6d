#pragma once
// The program from the arguments to the exit code, shared by every front end: the
// application on the front end's toolkit, run in the session every program shares
// (SessionRunner.h), and the run's report.
#include <cstdint>

#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "app/SessionRunner.h"
#include "app/VerifyProgram.h"
#include "platform/DialogToolkit.h"

namespace flox {

// Opens the session's machine, runs the program and returns the exit code (ExitCode, or
// 1 when the options or the machine cannot be used, or kExitNotRecorded when not one line
// reached the log). Help and version are the front end's to print before this.
// report receives what the user must know beyond the windows' own texts; it is never
// called in silent mode. warn receives, in a silent run, what must reach the error stream
// even then: the drives could not be locked, log lines were lost (outside a silent run
// report receives them).
// With --verify the program checks the drives instead (RunVerifyProgram); showVerify shows
// its rows, and a front end that has no list for them leaves it empty: the rows then come
// as the text of a message box. Neither in a silent run.
std::int32_t RunProgram(platform::IDialogToolkit& toolkit, const LaunchOptions& options, MachineSession& session,
                        const ProblemReport& report, const ProblemReport& warn = {},
                        const VerifyDisplay& showVerify = {});

}  // namespace flox
