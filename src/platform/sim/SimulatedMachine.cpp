#include "platform/sim/SimulatedMachine.h"

namespace flox::platform::sim {

SimulatedMachine::SimulatedMachine(std::unique_ptr<SimMachine> machine, std::optional<std::wstring> saveFile)
    : machine_(std::move(machine)), saveFile_(std::move(saveFile)) {
  if (machine_->capturedFromLinux()) capturedLookups_ = std::make_unique<SimCapturedLookups>(*machine_);
}

std::unique_ptr<SimulatedMachine> SimulatedMachine::FromFile(std::wstring_view path,
                                                             std::optional<std::wstring> saveFile,
                                                             std::wstring& error) {
  std::unique_ptr<SimMachine> machine = SimMachine::FromFile(path, error);
  if (!machine) return nullptr;
  auto simulated = std::make_unique<SimulatedMachine>(std::move(machine), std::move(saveFile));
  simulated->lockPath_ = std::wstring(path) + L".lock";
  return simulated;
}

Services SimulatedMachine::MachineServices() {
  Services services;
  services.storage = &storage_;
  services.wmi = &machine_->wmi();
  if (capturedLookups_) services.lookups = capturedLookups_.get();
  return services;
}

bool SimulatedMachine::LockDrives(std::wstring& problem) {
  problem.clear();
  return lockPath_.empty() || LockDrivesWithFile(lock_, lockPath_, problem);
}

bool SimulatedMachine::Save(std::wstring& error) const {
  error.clear();
  if (!saveFile_) return true;
  return machine_->Save(*saveFile_, error, keepJournal_);
}

}  // namespace flox::platform::sim
