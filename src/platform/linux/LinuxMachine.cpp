/*
 * Ties the storage stack and the lookups to one drive map and one set of system calls. The map is
 * read during construction and replaced in place by Refresh, which invalidates pointers obtained
 * from Find.
 */
#include "platform/linux/LinuxMachine.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/TextCodec.h"
#include "platform/linux/PowerSupply.h"

namespace flox::platform::linux_ {

// Members are initialised in the order of their declaration, so ownCalls_, calls_ and drives_ must
// be declared in this order.
LinuxMachine::LinuxMachine()
    : ownCalls_(std::make_unique<HostSystemCalls>()),
      calls_(*ownCalls_),
      drives_(DriveMap::Read(calls_)),
      storage_(calls_, drives_),
      lookups_(calls_, drives_),
      lockPath_(DriveLockPath()) {}

// Leaves the lock path empty, which makes LockDrives succeed without touching a file.
LinuxMachine::LinuxMachine(ISystemCalls& calls)
    : calls_(calls), drives_(DriveMap::Read(calls)), storage_(calls, drives_), lookups_(calls, drives_) {}

LinuxMachine::LinuxMachine(ISystemCalls& calls, std::wstring lockPath) : LinuxMachine(calls) {
  lockPath_ = std::move(lockPath);
}

std::wstring DriveLockPath() { return LockFolder() + L"/flox.lock"; }

Services LinuxMachine::MachineServices() {
  Services services;
  if (calls_.EffectiveUserId() == 0) services.storage = &storage_;
  services.lookups = &lookups_;
  return services;
}

std::wstring LinuxMachine::DeviceNode(int driveNumber) const {
  const DriveEntry* drive = drives_.Find(driveNumber);
  return drive == nullptr ? std::wstring() : Utf8ToWide(drive->deviceNode);
}

bool LinuxMachine::Save(std::wstring& error) const {
  error.clear();
  return true;
}

// The qualifier is needed: the bare name would find this member, which takes no argument.
std::optional<int> LinuxMachine::BatteryPercentOnBattery() { return linux_::BatteryPercentOnBattery(calls_); }

bool LinuxMachine::LockDrives(std::wstring& problem) {
  problem.clear();
  return lockPath_.empty() || LockDrivesWithFile(lock_, lockPath_, problem);
}

// The storage stack and the lookups hold the map by reference: they see the new one.
void LinuxMachine::Refresh() { drives_ = DriveMap::Read(calls_); }

std::wstring LinuxMachine::AccessProblem() {
  // Without drives there is nothing to be refused, so even an ordinary user gets no message.
  if (drives_.Drives().empty()) return {};
  if (calls_.EffectiveUserId() != 0) return kNeedsRootMessage;
  for (const DriveEntry& drive : drives_.Drives()) {
    const int fd = calls_.Open(drive.deviceNode, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      calls_.Close(fd);
    } else if (fd == -EACCES || fd == -EPERM) {
      return kRefusedToRootMessage;
    }
  }
  return {};
}

}  // namespace flox::platform::linux_
