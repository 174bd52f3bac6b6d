// flox-service: the maker's service diagnostics on the drives of a machine.
#include <iostream>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "machines/Machines.h"
#include "machines/ProgramGuard.h"
#include "platform/TextCodec.h"
#include "service/ServiceCommand.h"
#include "service/ServiceOptions.h"
#include "service/ServiceProgram.h"
#include "terminal/RunSignalShield.h"

namespace {

int RunMain(int argc, char** argv) {
  using namespace flox;
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToWide(argv[i]));
  const service::ServiceOptions options = service::ParseServiceOptions(arguments);
  const std::vector<service::ServiceCommand> commands = service::AllServiceCommands();

  if ((options.Help || options.Version) && !options.Error.empty()) {
    std::cerr << "flox-service: " << platform::WideToUtf8(options.Error) << '\n';
    return service::kExitUsage;
  }
  if (options.Help) {
    std::cout << platform::WideToUtf8(service::ServiceHelpText(commands));
    return service::kExitDone;
  }
  if (options.Version) {
    std::cout << platform::WideToUtf8(VersionText(L"flox-service"));
    return service::kExitDone;
  }
  // A listing piped into head must not end the program before it has saved the machine
  // and written its log; a closed pipe is told as a failed write instead.
  terminal::IgnoreBrokenPipes();
  MachineSession session(machines::OpenMachine);
  return service::RunService(options, commands, session, std::cin, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  return flox::machines::GuardedMain("flox-service", [&] { return RunMain(argc, argv); });
}
