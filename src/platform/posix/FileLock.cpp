#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::platform {
namespace {

constexpr std::wstring_view kLockFolders[] = {L"/run/lock", L"/var/lock", L"/tmp"};

}  // namespace

std::wstring LockFolder() { return LockFolder(kLockFolders); }

std::wstring LockFolder(std::span<const std::wstring_view> candidates) {
  for (const std::wstring_view candidate : candidates) {
    const std::optional<std::string> name = FileSystemName(candidate);
    struct stat info {};
    if (name && ::stat(name->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::wstring(candidate);
  }
  return candidates.empty() ? std::wstring() : std::wstring(candidates.back());
}

std::optional<std::wstring> LockFileForFile(std::wstring_view path) {
  const std::optional<std::string> name = FileSystemName(path);
  struct stat info {};
  if (!name || ::stat(name->c_str(), &info) != 0) return std::nullopt;
  char file[64];
  std::snprintf(file, sizeof file, "/flox-machine-%llx-%llx.lock", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return LockFolder() + Utf8ToWide(file);
}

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
