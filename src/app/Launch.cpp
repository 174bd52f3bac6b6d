#include "app/Launch.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ProcessState.h"
#include "log/LogFile.h"

namespace flox {

std::int32_t RunProgram(platform::IDialogToolkit& toolkit, const LaunchOptions& options,
                        MachineSession& session, const ProblemReport& report) {
  const bool silent = HasSilentOption(options.CommandLine);
  auto tell = [&](std::wstring_view problem) {
    if (!silent && report) report(problem);
  };
  if (!options.Error.empty()) {
    tell(options.Error);
    return kExitNoneUpdated;
  }

  std::wstring error;
  if (!session.Open(options, error)) {
    // In a silent run the log is the only place where the reason can be found.
    LogFilePath() = LogFilePathFromCommandLine(options.CommandLine, DefaultLogFilePath());
    WriteLog(L"[ERROR] %s", error);
    tell(error);
    return kExitNoneUpdated;
  }
  if (const std::wstring problem = session.AccessProblem(); !problem.empty()) tell(problem);

  CFLOX_WindowsApp application(toolkit, session.Machine());
  application.InitInstance(options.CommandLine);
  const std::int32_t exitCode = application.ExitInstance();

  if (!session.Save(error)) tell(error);
  return exitCode;
}

}  // namespace flox
