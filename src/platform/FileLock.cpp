/*
 * Turns the outcome of one attempt on the lock file into a go or stop answer and the text to show
 * with it. A text can come with true as well, so a caller has to look at both.
 */
#include "platform/FileLock.h"

#include "platform/Machine.h"

namespace flox::platform {

bool LockDrivesWithFile(FileLock& lock, std::wstring_view path, std::wstring& problem) {
  // Held returns without writing a text, so one left from an earlier call would read as a warning.
  problem.clear();
  switch (lock.Acquire(path)) {
    case FileLock::Outcome::Held: return true;
    case FileLock::Outcome::HeldElsewhere: problem = kDrivesInUseMessage; return false;
    case FileLock::Outcome::NotOurs:
      problem = L"The lock file " + std::wstring(path) +
                L" is not this program's own: a link, something that is no plain file, or a file of another user "
                L"stands under its name (or, run as root, its folder is not root's alone). It could not keep another "
                L"copy of the tool off these drives, so nothing was sent. Remove it if no copy of the tool is running.";
      return false;
    case FileLock::Outcome::CannotOpen: break;
  }
  problem = L"The lock file " + std::wstring(path) +
            L" cannot be made, so another copy of the tool started now would not be kept off these drives. "
            L"Going on without a lock.";
  return true;
}

}  // namespace flox::platform
