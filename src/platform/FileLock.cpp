#include "platform/FileLock.h"

#include "platform/Machine.h"

namespace flox::platform {

bool LockDrivesWithFile(FileLock& lock, std::wstring_view path, std::wstring& problem) {
  problem.clear();
  if (lock.Acquire(path) != FileLock::Outcome::HeldElsewhere) return true;
  problem = kDrivesInUseMessage;
  return false;
}

}  // namespace flox::platform
