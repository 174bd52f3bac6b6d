#include "machines/Machines.h"

#include "platform/linux/LinuxMachine.h"
#include "platform/sim/SimulatedMachine.h"

namespace flox::machines {

std::unique_ptr<platform::IMachine> OpenMachine(const LaunchOptions& options, std::wstring& error) {
  error.clear();
  if (options.SimulateFile) {
    auto machine = platform::sim::SimulatedMachine::FromFile(*options.SimulateFile, options.SaveMachineFile, error);
    if (machine) machine->KeepJournal(options.SaveJournal);
    return machine;
  }
  return std::make_unique<platform::linux_::LinuxMachine>();
}

}  // namespace flox::machines
