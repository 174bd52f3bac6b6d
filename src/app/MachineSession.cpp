#include "app/MachineSession.h"

#include "discovery/WindowsStyleLookups.h"
#include "platform/TextCodec.h"
#include "platform/linux/LinuxMachine.h"
#include "platform/linux/SystemCalls.h"
#include "platform/sim/SimMachine.h"

namespace flox {

MachineSession::MachineSession() = default;

MachineSession::MachineSession(platform::linux_::ISystemCalls& systemCalls) : systemCalls_(&systemCalls) {}

MachineSession::~MachineSession() {
  services_.reset();  // uninstall before the machine goes
  linuxMachine_.reset();  // before the system calls it was made with
}

bool MachineSession::Open(const LaunchOptions& options, std::wstring& error) {
  saveFile_ = options.SaveMachineFile;
  if (!options.SimulateFile) {
    if (systemCalls_ == nullptr) {
      hostCalls_ = std::make_unique<platform::linux_::HostSystemCalls>();
      systemCalls_ = hostCalls_.get();
    }
    linuxMachine_ = std::make_unique<platform::linux_::LinuxMachine>(*systemCalls_);
    accessProblem_ = linuxMachine_->DriveAccessProblem();
    platform::Services services = linuxMachine_->MachineServices();
    // Without root no drive answers an ATA command: the scan is given no drive to open,
    // rather than opening every disk only to log a failure for each.
    if (systemCalls_->EffectiveUserId() != 0) services.storage = nullptr;
    services_.emplace(services);
    return true;
  }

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

std::wstring MachineSession::DeviceNode(int driveNumber) const {
  if (!linuxMachine_) return {};
  const platform::linux_::DriveEntry* drive = linuxMachine_->Drives().Find(driveNumber);
  return drive == nullptr ? std::wstring() : platform::Utf8ToWide(drive->deviceNode);
}

}  // namespace flox
