#include "platform/linux/LinuxMachine.h"

#include <fcntl.h>

#include <cerrno>

namespace flox::platform::linux_ {

LinuxMachine::LinuxMachine(ISystemCalls& calls)
    : calls_(calls), drives_(DriveMap::Read(calls)), storage_(calls, drives_), lookups_(calls, drives_) {}

Services LinuxMachine::MachineServices() {
  Services services;
  services.storage = &storage_;
  services.lookups = &lookups_;
  return services;
}

void LinuxMachine::Refresh() { drives_ = DriveMap::Read(calls_); }

std::wstring LinuxMachine::DriveAccessProblem() {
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
