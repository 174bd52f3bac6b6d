#include "app/MachineSession.h"

#include "discovery/WindowsStyleLookups.h"
#include "platform/sim/SimMachine.h"

namespace flox {

MachineSession::MachineSession() = default;

MachineSession::~MachineSession() {
  services_.reset();  // uninstall before the machine goes
}

bool MachineSession::Open(const LaunchOptions& options, std::wstring& error) {
  saveFile_ = options.SaveMachineFile;
  if (!options.SimulateFile) return true;  // the real drives: a later step installs them

  machine_ = platform::sim::SimMachine::FromFile(*options.SimulateFile, error);
  if (!machine_) return false;
  // The simulated machine answers as Windows does, so the Windows-style lookups serve it.
  lookups_ = std::make_unique<WindowsStyleLookups>();
  services_.emplace(
      platform::Services {&machine_->storage(), &machine_->wmi(), lookups_.get(), nullptr});
  return true;
}

bool MachineSession::Save(std::wstring& error) const {
  if (!saveFile_ || !machine_) return true;
  return machine_->Save(*saveFile_, error);
}

std::wstring MachineSession::AccessProblem() const { return {}; }

}  // namespace flox
