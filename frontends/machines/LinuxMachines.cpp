/*
 * Picks the simulated machine when a simulate file is named, and otherwise the drives of this
 * Linux computer.
 */
#include "machines/Machines.h"

#include "platform/linux/LinuxMachine.h"

namespace flox::machines {

std::unique_ptr<platform::IMachine> OpenMachine(const LaunchOptions& options, std::wstring& error) {
  error.clear();
  if (options.SimulateFile) {
    return OpenSimulatedMachine(options, error);
  }
  return std::make_unique<platform::linux_::LinuxMachine>();
}

}  // namespace flox::machines
