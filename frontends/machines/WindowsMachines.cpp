/*
 * Picks the simulated machine when a simulate file is named, and otherwise this Windows computer's
 * drives, in which case error stays empty.
 */
#include "machines/Machines.h"

#include "platform/sim/SimulatedMachine.h"
#include "platform/windows/WindowsMachine.h"

namespace flox::machines {

std::unique_ptr<platform::IMachine> OpenMachine(const LaunchOptions& options, std::wstring& error) {
  error.clear();
  if (options.SimulateFile) {
    return platform::sim::SimulatedMachine::FromFile(*options.SimulateFile, options.SaveMachineFile, error);
  }
  return std::make_unique<platform::windows::WindowsMachine>();
}

}  // namespace flox::machines
