#pragma once
// The machines a front end can work on, on the operating system it was built for: the
// factory every front end hands to its MachineSession. On Linux: --simulate=FILE is the
// simulated machine of that file, anything else the drives of this computer; the same on
// Windows, where the drives are reached through its storage stack and WMI.
#include <memory>
#include <string>

#include "app/LaunchOptions.h"
#include "platform/Machine.h"

namespace flox::machines {

// The machine the options name; null with the reason when it cannot be used.
std::unique_ptr<platform::IMachine> OpenMachine(const LaunchOptions& options, std::wstring& error);

// The simulated machine of --simulate=FILE as a front end runs it: its drives take the time
// their machine file gives them for real (a person sees the progress move), or none with
// --fast; --save-machine and --journal say what it keeps.
std::unique_ptr<platform::IMachine> OpenSimulatedMachine(const LaunchOptions& options, std::wstring& error);

}  // namespace flox::machines
