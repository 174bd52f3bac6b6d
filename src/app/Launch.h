#pragma once
// The program from the arguments to the exit code, shared by every front end: set up the
// machine, run the application on the front end's toolkit, keep the simulated machine's
// state.
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "platform/DialogToolkit.h"

namespace flox {

// Receives what the user must know beyond the windows' own texts (a machine file that
// cannot be read or written, drives that cannot be opened). Never called in silent mode.
using ProblemReport = std::function<void(std::wstring_view problem)>;

// Opens the session's machine, runs the program and returns the exit code (ExitCode, or
// 1 when the options or the machine cannot be used, or kExitNotRecorded when not one line
// reached the log). Help and version are the front end's to print before this.
// warn receives, in a silent run, what must reach the error stream even then: the drives
// could not be locked, log lines were lost (outside a silent run report receives them).
std::int32_t RunProgram(platform::IDialogToolkit& toolkit, const LaunchOptions& options,
                        MachineSession& session, const ProblemReport& report, const ProblemReport& warn = {});

}  // namespace flox
