/*
 * Opens the machine a factory makes from the launch options, locks its drives, and only then reads
 * its access problem and installs its services.
 */
#include "app/MachineSession.h"

namespace flox {

MachineSession::MachineSession(MachineFactory factory) : factory_(std::move(factory)) {}

MachineSession::~MachineSession() {
  services_.reset();  // uninstall before the machine goes
}

bool MachineSession::Open(const LaunchOptions& options, std::wstring& error) {
  if (!factory_) {
    error = L"this program knows no machine to work on";
    return false;
  }
  machine_ = factory_(options, error);
  if (!machine_) return false;
  if (!machine_->LockDrives(error)) {
    machine_.reset();
    return false;
  }
  // LockDrives can return true and still leave text in error: that is a warning about a missing
  // lock, so it moves to lockWarning_ and a successful Open hands back an empty error.
  lockWarning_ = std::move(error);
  error.clear();
  accessProblem_ = machine_->AccessProblem();
  services_.emplace(machine_->MachineServices());
  return true;
}

bool MachineSession::Save(std::wstring& error) const {
  error.clear();
  return machine_ == nullptr || machine_->Save(error);
}

std::wstring MachineSession::DeviceNode(int driveNumber) const {
  return machine_ == nullptr ? std::wstring() : machine_->DeviceNode(driveNumber);
}

}  // namespace flox
