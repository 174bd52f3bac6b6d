/*
 * Loads the simulated machine from its file and then applies the journal and time settings, which
 * are skipped when loading fails and null is returned with error for the caller.
 */
#include "machines/Machines.h"
#include "platform/sim/SimulatedMachine.h"

namespace flox::machines {

std::unique_ptr<platform::IMachine> OpenSimulatedMachine(const LaunchOptions& options, std::wstring& error) {
  using platform::sim::TimeMode;
  auto machine =
      platform::sim::SimulatedMachine::FromFile(options.SimulateFile.value_or(L""), options.SaveMachineFile, error);
  if (machine) {
    machine->KeepJournal(options.SaveJournal);
    machine->Machine().SetTimeMode(options.Fast ? TimeMode::Zero : TimeMode::RealTime);
  }
  return machine;
}

}  // namespace flox::machines
