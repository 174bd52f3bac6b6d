#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/TextCodec.h"

namespace flox::platform {

const wchar_t kPathSeparator = L'/';

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The atomic replacement: written to a sibling of a name of its own, then renamed over the
// target.
bool ReplaceByRename(const std::string& name, std::string_view bytes) {
  // A name of its own that did not exist before: a fixed sibling name in a folder others
  // may write to (/tmp) could be a link planted there, which root would follow and
  // truncate.
  std::string temporary = name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), name.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// A character device or a FIFO takes the bytes where it is: renaming a file over it would
// put a plain file where the system's node was (/dev/null, /dev/stdout). Opened without
// waiting, so that a FIFO nobody reads is refused instead of hanging the run; checked
// again once open, so that a node swapped for a plain file meanwhile is not written into.
bool WriteInPlace(const std::string& name, bool throughLink, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  const bool written = ::fstat(fd, &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) &&
                       flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && WriteAll(fd, bytes);
  ::close(fd);
  return written;
}

}  // namespace

// One write call, so that another writer's bytes never land inside ours. A write that
// stops short (a full disk, a file size limit) is taken back: its half would otherwise
// fuse with whatever is appended next. It is taken back only while the file ends with it,
// so nothing another writer appended since is lost. The bytes are synced before the call
// returns, so a crash or a power loss afterwards cannot take them.
bool AppendToSharedFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return false;
  const int fd = ::open(name->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat before {};
  const bool measured = ::fstat(fd, &before) == 0;
  ssize_t written = 0;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  bool whole = written == static_cast<ssize_t>(bytes.size());
  struct stat after {};
  if (!whole && written > 0 && measured && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + written) {
    while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
    }
  }
  // A device or a FIFO (/dev/null, /dev/stderr) has nothing to sync and says so with EINVAL.
  if (whole) whole = ::fdatasync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return whole;
}

bool FileExists(std::wstring_view path) {
  const std::optional<std::string> name = FileSystemName(path);
  struct stat info {};
  return name && ::stat(name->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReplaceFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return false;
  struct stat named {};
  if (::lstat(name->c_str(), &named) != 0) return errno == ENOENT && ReplaceByRename(*name, bytes);
  if (S_ISREG(named.st_mode)) return ReplaceByRename(*name, bytes);
  if (S_ISCHR(named.st_mode) || S_ISFIFO(named.st_mode)) return WriteInPlace(*name, false, bytes);
  if (!S_ISLNK(named.st_mode)) return false;  // a folder, a block device, a socket
  // A link is followed only to a device or FIFO (/dev/stdout, /dev/fd/1), and only when it
  // is root's or the user's own, as the kernel trusts links in shared folders: a link to a
  // file elsewhere would write where the user did not name, and replacing the link itself
  // would undo what its owner set up.
  struct stat target {};
  const bool trusted = named.st_uid == 0 || named.st_uid == ::geteuid();
  if (!trusted || ::stat(name->c_str(), &target) != 0) return false;
  return (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) && WriteInPlace(*name, true, bytes);
}

}  // namespace flox::platform
