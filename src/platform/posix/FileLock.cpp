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

// Where a user who is not root keeps the lock files: every user may write there.
constexpr std::wstring_view kLockFolders[] = {L"/run/lock", L"/var/lock", L"/tmp"};
// Where root makes a folder of the tool's own, which no other user can write into: a lock
// file another user could plant in a shared folder would stop root's runs, or (a link)
// leave them unlocked. /run lives in memory, so nothing in it outlasts a restart.
constexpr std::wstring_view kRootLockParents[] = {L"/run", L"/var/run", L"/tmp"};
constexpr std::wstring_view kOwnFolderName = L"/flox";
// Lock files are removed when their holder lets go; a file that was removed just as it
// was locked is opened again, a few times at most.
constexpr int kLockAttempts = 8;

bool IsOurs(const struct stat& info) { return info.st_uid == ::geteuid() || info.st_uid == 0; }

// As root, the folder of a lock file must be root's and writable by nobody else, or
// whoever can write it can plant or remove the lock.
bool FolderFitsRoot(const std::string& lockName) {
  if (::geteuid() != 0) return true;
  const std::size_t slash = lockName.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : lockName.substr(0, slash);
  struct stat info {};
  // A folder that is not there holds no lock file either: the lock cannot be made.
  if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::wstring LockFolder() {
  if (::geteuid() != 0) return LockFolder(kLockFolders);
  const std::wstring parent = LockFolder(kRootLockParents);
  const std::wstring folder = parent + std::wstring(kOwnFolderName);
  // Made 0755 whatever the umask; one that is there already is judged when a lock is
  // taken in it (FileLock::Acquire refuses a folder that is not root's alone).
  if (const std::optional<std::string> name = FileSystemName(folder); name && ::mkdir(name->c_str(), 0700) == 0) {
    ::chmod(name->c_str(), 0755);
  }
  return folder;
}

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
  if (!FolderFitsRoot(*name)) return Outcome::NotOurs;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Never through a link, and without waiting on a FIFO planted under the name. A lock
    // file that is read-only to this user can still be locked: flock needs no write access.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name->c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(name->c_str(), O_RDONLY | kFlags);
    struct stat named {};
    if (fd < 0) return ::lstat(name->c_str(), &named) == 0 ? Outcome::NotOurs : Outcome::CannotOpen;
    struct stat opened {};
    // Somebody else's file, or no file at all, is no lock of ours: taking it would let its
    // owner decide when our run may start, and going on without it would let two runs meet.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !IsOurs(opened)) {
      ::close(fd);
      return Outcome::NotOurs;
    }
    int result = 0;
    do {
      result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      ::close(fd);
      return Outcome::HeldElsewhere;
    }
    // The holder before us removes the file as it lets go: a lock on a file that no longer
    // has this name keeps nobody out.
    if (::lstat(name->c_str(), &named) == 0 && SameFile(named, opened)) {
      handle_ = fd;
      path_ = *name;
      return Outcome::Held;
    }
    ::close(fd);
  }
  return Outcome::HeldElsewhere;
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  // Removed while still held, so that nobody takes the lock on a file about to vanish; a
  // file that another run made under the name meanwhile is left to it.
  struct stat named {};
  struct stat opened {};
  if (::lstat(path_.c_str(), &named) == 0 && ::fstat(static_cast<int>(handle_), &opened) == 0 &&
      SameFile(named, opened)) {
    ::unlink(path_.c_str());
  }
  ::close(static_cast<int>(handle_));  // closing the last descriptor releases the lock
  handle_ = kNone;
  path_.clear();
}

}  // namespace flox::platform
