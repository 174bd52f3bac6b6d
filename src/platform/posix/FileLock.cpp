#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace flox::platform {

FileLock::~FileLock() { Release(); }

FileLock::Outcome FileLock::Acquire(std::wstring_view path) {
  Release();
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return Outcome::CannotOpen;
  // A lock file another user created may be read-only to this one; flock needs no write
  // access, so reading is enough to take part.
  int fd = ::open(name->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) fd = ::open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Outcome::CannotOpen;
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd);
    return Outcome::HeldElsewhere;
  }
  handle_ = fd;
  return Outcome::Held;
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  ::close(static_cast<int>(handle_));  // closing the last descriptor releases the lock
  handle_ = kNone;
}

}  // namespace flox::platform
