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
  // Named after the file itself, so that a link to it or another name of it takes the same
  // lock; an empty name (the file vanished since it was read) is a lock that cannot be made.
  simulated->fromFile_ = true;
  simulated->lockPath_ = LockFileForFile(path).value_or(L"");
  return simulated;
}

Services SimulatedMachine::MachineServices() {
  Services services;
  services.storage = &machine_->storage();
  services.wmi = &machine_->wmi();
  services.concurrency = &machine_->concurrency();
  if (capturedLookups_) services.lookups = capturedLookups_.get();
  return services;
}

bool SimulatedMachine::LockDrives(std::wstring& problem) {
  problem.clear();
  if (!fromFile_) return true;
  if (!LockDrivesWithFile(lock_, lockPath_, problem)) return false;
  // A save file that exists and is not the machine's own file (a link to it, another name
  // of it) is another machine's file.
  const std::optional<std::wstring> saveLock = saveFile_ ? LockFileForFile(*saveFile_) : std::nullopt;
  if (!saveLock || *saveLock == lockPath_) return true;
  std::wstring saveProblem;
  if (!LockDrivesWithFile(saveLock_, *saveLock, saveProblem)) {
    lock_.Release();
    problem = saveProblem == kDrivesInUseMessage
                  ? L"Another copy of the tool is working on the machine in " + *saveFile_ +
                        L", which --save-machine would replace; nothing was sent."
                  : saveProblem;
    return false;
  }
  if (!saveProblem.empty()) problem = problem.empty() ? saveProblem : problem + L" " + saveProblem;
  return true;
}

bool SimulatedMachine::Save(std::wstring& error) const {
  error.clear();
  if (!saveFile_) return true;
  return machine_->Save(*saveFile_, error, keepJournal_);
}

}  // namespace flox::platform::sim
