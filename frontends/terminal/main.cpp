// flox: the field firmware update tool in a terminal.
#include <iostream>
#include <string>
#include <vector>

#include "app/HistoryTable.h"
#include "app/Launch.h"
#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "machines/MachineCapture.h"
#include "machines/Machines.h"
#include "machines/ProgramGuard.h"
#include "platform/TextCodec.h"
#include "terminal/Console.h"
#include "terminal/RunSignalShield.h"
#include "terminal/TerminalToolkit.h"

namespace {

// Requests that need no window are answered first and return before the session and the toolkit
// exist. An error in the options skips all of these branches, so control goes on to RunProgram.
int RunMain(int argc, char** argv) {
  using namespace flox;
  std::vector<std::wstring> arguments;
  // Starts at 1, since argv[0] is the program's name and no option.
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToWide(argv[i]));
  const LaunchOptions options = ParseLaunchOptions(arguments);

  // A mistyped option is reported by RunProgram before any drive is opened, even beside
  // --help.
  if (options.Help && options.Error.empty()) {
    std::cout << platform::WideToUtf8(HelpText(L"flox"));
    return 0;
  }
  if (options.Version && options.Error.empty()) {
    std::cout << platform::WideToUtf8(VersionText(L"flox"));
    return 0;
  }

  if (options.CaptureMachineFile && options.Error.empty()) {
    std::wstring error;
    std::wstring warning;
    const bool captured = machines::CaptureMachine(options, error, warning);
    // A warning can come with success as well as failure, so it is told before the result is
    // looked at; only a failure gives exit code 1.
    if (!warning.empty()) machines::TellErrorStream("flox", warning);
    if (!captured) {
      std::cerr << "flox: " << platform::WideToUtf8(error) << '\n';
      return 1;
    }
    std::cout << "flox: the drives of this computer are in " << platform::WideToUtf8(*options.CaptureMachineFile)
              << "; replay them with --simulate=FILE\n";
    return 0;
  }

  if (options.History && options.Error.empty()) {
    std::string out;
    std::string err;
    const int exitCode = PrintHistory(options, out, err);
    // Flushed before the error text is written, so the two keep this order when both streams go to
    // the same terminal.
    std::cout << out << std::flush;
    std::cerr << err;
    return exitCode;
  }

  terminal::IgnoreBrokenPipes();
  // The toolkit refers to the console and, through its lambda, to the session. Both are declared
  // before it so that they are destroyed after it.
  MachineSession session(machines::OpenMachine);
  terminal::Console console(std::cin, std::cout, terminal::StandardStreamTraits());
  terminal::TerminalToolkit toolkit(console, [&session](int driveNumber) { return session.DeviceNode(driveNumber); });
  const std::int32_t exitCode = RunProgram(
      toolkit, options, session,
      [&toolkit](std::wstring_view problem) {
        // Told at once on the error stream and also kept as a notice for the list. The second
        // callback below writes to the error stream alone.
        machines::TellErrorStream("flox", problem);
        toolkit.AddNotice(std::wstring(problem));
      },
      [](std::wstring_view problem) { machines::TellErrorStream("flox", problem); },
      [&console](const std::vector<VerifyRow>& rows, std::int32_t exitCode) {
        console.Write(VerifyRowsText(rows, exitCode));
      });
  // A POSIX exit status keeps the low 8 bits: 3000 reaches the shell as 184.
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  return flox::machines::GuardedMain("flox", [&] { return RunMain(argc, argv); });
}
