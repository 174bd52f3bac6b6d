#pragma once
// flox --verify from the options to the exit code: the check runs in the session every
// program shares (the machine opened and its drives locked, the log judged), reads the
// change history, judges every drive, adds its own records to the history under the lock,
// and writes the report /report=FILE asks for.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "app/SessionRunner.h"
#include "app/VerifyRun.h"

namespace flox {

// Shows the rows to the user (the front end's list) with the exit code they give; never
// called in a silent run, nor when the check could not be made.
using VerifyDisplay = std::function<void(const std::vector<VerifyRow>& rows, std::int32_t exitCode)>;

// voice: as the update run's (tell is already quiet in a silent run).
std::int32_t RunVerifyProgram(const LaunchOptions& options, MachineSession& session, const SessionVoice& voice,
                              const VerifyDisplay& show);

// The rows as lines of text, one drive a line with its verdict and why, then the count of
// each verdict and what the exit code asks of the user: for a front end without a list
// of its own.
std::wstring VerifyRowsText(const std::vector<VerifyRow>& rows, std::int32_t exitCode);

// What the exit code of a check asks of the user, in a sentence.
std::wstring VerifyExitCodeMeaning(std::int32_t exitCode);

}  // namespace flox
