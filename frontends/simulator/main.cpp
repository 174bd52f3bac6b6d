// flox-machine: restarts a saved simulated machine, as a person restarts the computer
// after an update, so that the drives start the firmware that waits for it.
#include <iostream>
#include <string>
#include <string_view>

#include "app/LaunchOptions.h"
#include "platform/TextCodec.h"
#include "platform/sim/SimulatedMachine.h"
#include "simulator/DriveStates.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitInUse = 1;   // another program works on the machine: nothing changed
constexpr int kExitFailed = 2;  // wrong arguments, or a file that cannot be read or written

constexpr std::string_view kUsage =
    "Usage: flox-machine restart FILE\n"
    "Restarts the simulated machine in FILE (see docs/simulated-machine.md) and saves it in\n"
    "place: every drive loses power and comes back, starting the firmware image that waits\n"
    "for a restart; its power-cycle count rises.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "\n"
    "Exit codes: 0 restarted, 1 another program is working on the machine (nothing\n"
    "changed), 2 wrong arguments or a file that cannot be read or saved.\n";

int Restart(const std::string& file) {
  using namespace flox;
  const std::wstring path = platform::Utf8ToWide(file);
  std::wstring error;
  auto machine = platform::sim::SimulatedMachine::FromFile(path, path, error);
  if (!machine) {
    std::cerr << "flox-machine: " << file << ": " << platform::WideToUtf8(error) << '\n';
    return kExitFailed;
  }
  std::wstring problem;
  if (!machine->LockDrives(problem)) {
    std::cerr << "flox-machine: " << platform::WideToUtf8(problem) << '\n';
    return kExitInUse;
  }
  // A lock that could not be made at all is said, and the restart goes on, as a run does.
  if (!problem.empty()) std::cerr << "flox-machine: " << platform::WideToUtf8(problem) << '\n';
  const auto before = simulator::ReadDriveStates(machine->Machine());
  machine->Machine().Restart();
  const auto after = simulator::ReadDriveStates(machine->Machine());
  if (!machine->Save(error)) {
    std::cerr << "flox-machine: " << platform::WideToUtf8(error) << '\n';
    return kExitFailed;
  }
  for (const std::string& line : simulator::RestartLines(before, after)) std::cout << line << '\n';
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::cout << kUsage;
    return kExitDone;
  }
  if (argc == 2 && first == "--version") {
    std::cout << flox::platform::WideToUtf8(flox::VersionText(L"flox-machine"));
    return kExitDone;
  }
  if (argc != 3 || first != "restart") {
    std::cerr << kUsage;
    return kExitFailed;
  }
  return Restart(argv[2]);
}
