#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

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

// A link is trusted the way the kernel trusts links in shared folders: when it is root's
// or belongs to the user running the program. A link another user made in a folder of
// theirs would otherwise send root's bytes where that user chose.
bool TrustedLink(const struct stat& link) { return link.st_uid == 0 || link.st_uid == ::geteuid(); }

bool DeviceOrFifo(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode); }

// A new file beside name, under a short name of its own made with O_EXCL, so that
// nothing planted there is opened, and short enough for any name the folder can hold (a
// suffix on a name of 250 bytes would pass the system's limit of 255). Its mode is that
// of a new file under the user's umask; a file it replaces gives it its own owner and
// mode instead. The descriptor, or -1.
int CreateSibling(const std::string& name, std::string& temporary) {
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder + ".flox-";
    for (int i = 0; i < 12; ++i) temporary += kLetters[letter(random)];
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The atomic replacement: written to a sibling of a name of its own, then renamed over the
// target. replaced: the file that stands there now, whose owner and mode the new one keeps
// (a report its user made private stays private); none for a new file.
bool ReplaceByRename(const std::string& name, const struct stat* replaced, std::string_view bytes) {
  std::string temporary;
  const int fd = CreateSibling(name, temporary);
  if (fd < 0) return false;
  bool written = true;
  if (replaced != nullptr) {
    // A file of another user is given back to that user; set-id bits are not carried over
    // to bytes that are no program.
    written = (::fchown(fd, replaced->st_uid, replaced->st_gid) == 0 || replaced->st_uid == ::geteuid()) &&
              ::fchmod(fd, replaced->st_mode & 0777) == 0;
  }
  written = written && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), name.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Opens a character device or a FIFO for writing without waiting, so that a FIFO nobody
// reads is refused at once instead of hanging the run, then lets writes wait as usual.
// Checked again once open, so that a node swapped for a plain file meanwhile is not
// written into. The descriptor, or -1.
int OpenDeviceOrFifo(const std::string& name, bool throughLink, int flags) {
  const int fd =
      ::open(name.c_str(), flags | O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat info {};
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !DeviceOrFifo(info) || status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A character device or a FIFO takes the bytes where it is: renaming a file over it would
// put a plain file where the system's node was (/dev/null, /dev/stdout).
bool WriteInPlace(const std::string& name, bool throughLink, std::string_view bytes) {
  const int fd = OpenDeviceOrFifo(name, throughLink, 0);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  ::close(fd);
  return written;
}

// True when the file is one of the program's own standard output or error streams, which
// whoever started the program opened for it (a log sent to /dev/stderr while standard
// error goes to a file).
bool IsOwnStandardStream(const struct stat& target) {
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info {};
    if (::fstat(stream, &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) return true;
  }
  return false;
}

// A device or a FIFO opened to append to; problem says why when it cannot be (node: what
// the name leads to).
int OpenNodeForAppending(const std::string& name, bool throughLink, const struct stat& node, std::string& problem) {
  errno = 0;
  const int fd = OpenDeviceOrFifo(name, throughLink, O_APPEND);
  if (fd >= 0) return fd;
  if (S_ISFIFO(node.st_mode) && errno == ENXIO) problem = "it is a FIFO nobody reads";
  else problem = errno != 0 ? std::strerror(errno) : "it is no longer a device or a FIFO";
  return -1;
}

// The descriptor the log appends through, by the rule of the whole-file writer: a regular
// file, or a new one made where nothing is (never through a link to nothing); a device or
// a FIFO somebody reads; a trusted link to one of those, or to the program's own standard
// stream. -1 for everything else, with the reason in problem.
int OpenForAppending(const std::string& name, std::string& problem) {
  constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
  const auto failed = [&problem] {
    problem = std::strerror(errno);
    return -1;
  };
  const auto refused = [&problem](const char* why) {
    problem = why;
    return -1;
  };
  struct stat named {};
  if (::lstat(name.c_str(), &named) != 0) {
    if (errno != ENOENT) return failed();
    // O_EXCL: a link that appeared meanwhile, or one to nothing, is not created through.
    const int fd = ::open(name.c_str(), kAppend | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || ::lstat(name.c_str(), &named) != 0) return failed();
  }
  if (S_ISREG(named.st_mode)) {
    const int fd = ::open(name.c_str(), kAppend | O_NOFOLLOW);
    if (fd < 0) return failed();
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return refused("it is no longer a regular file");
    }
    return fd;
  }
  if (DeviceOrFifo(named)) return OpenNodeForAppending(name, false, named, problem);
  if (S_ISDIR(named.st_mode)) return refused("it is a folder");
  if (!S_ISLNK(named.st_mode)) return refused("it is neither a file nor a device or a FIFO");
  if (!TrustedLink(named)) return refused("it is a link of another user, which is not followed");
  struct stat target {};
  if (::stat(name.c_str(), &target) != 0) return errno == ENOENT ? refused("it is a link to nothing") : failed();
  if (DeviceOrFifo(target)) return OpenNodeForAppending(name, true, target, problem);
  if (!S_ISREG(target.st_mode) || !IsOwnStandardStream(target)) {
    return refused("it is a link, which is followed only to a device, a FIFO or the program's own output");
  }
  const int fd = ::open(name.c_str(), kAppend);
  if (fd < 0) return failed();
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !IsOwnStandardStream(opened)) {
    ::close(fd);
    return refused("the link led elsewhere once it was opened");
  }
  return fd;
}

}  // namespace

// One write call, so that another writer's bytes never land inside ours. A write that
// stops short (a full disk, a file size limit) is taken back: its half would otherwise
// fuse with whatever is appended next. It is taken back only while the file ends with it,
// so nothing another writer appended since is lost. The bytes are synced before the call
// returns, so a crash or a power loss afterwards cannot take them.
namespace {

// The write of AppendToSharedFile; mendCutLine puts a newline first when the file's last
// byte is not one. problem says why when the bytes were not written.
bool Append(std::wstring_view path, std::string_view bytes, bool mendCutLine, std::string& problem) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) {
    problem = "the name is none the system can take unchanged";
    return false;
  }
  const int fd = OpenForAppending(*name, problem);
  if (fd < 0) return false;
  struct stat before {};
  const bool measured = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  std::string mended;
  if (mendCutLine && measured && before.st_size > 0) {
    // Opened for appending only: the last byte is read through a second descriptor, which
    // must reach the very file the first one writes (a link such as /dev/stderr may lead
    // to it).
    errno = 0;
    const int reader = ::open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat readable {};
    char last = '\n';
    const bool read = reader >= 0 && ::fstat(reader, &readable) == 0 && readable.st_dev == before.st_dev &&
                      readable.st_ino == before.st_ino && ::pread(reader, &last, 1, before.st_size - 1) == 1;
    if (!read) problem = errno != 0 ? std::strerror(errno) : "its last byte could not be read";
    if (reader >= 0) ::close(reader);
    if (!read) {
      ::close(fd);
      return false;
    }
    if (last != '\n') {
      mended = "\n" + std::string(bytes);
      bytes = mended;
    }
  }
  ssize_t written = 0;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  bool whole = written == static_cast<ssize_t>(bytes.size());
  if (!whole) {
    problem = written < 0 ? std::strerror(errno)
                          : "only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                                " bytes could be written";
  }
  struct stat after {};
  if (!whole && written > 0 && measured && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + written) {
    while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
    }
  }
  // A device or a FIFO (/dev/null, /dev/stderr) has nothing to sync and says so with EINVAL.
  if (whole && ::fdatasync(fd) != 0 && errno != EINVAL) {
    whole = false;
    problem = std::strerror(errno);
  }
  ::close(fd);
  return whole;
}

}  // namespace

bool AppendToSharedFile(std::wstring_view path, std::string_view bytes) {
  std::string problem;
  return Append(path, bytes, false, problem);
}

bool AppendLineToSharedFile(std::wstring_view path, std::string_view line, std::wstring* reason) {
  std::string problem;
  if (Append(path, line, true, problem)) return true;
  if (reason != nullptr) *reason = Utf8ToWide(problem);
  return false;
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
  if (::lstat(name->c_str(), &named) != 0) return errno == ENOENT && ReplaceByRename(*name, nullptr, bytes);
  if (S_ISREG(named.st_mode)) return ReplaceByRename(*name, &named, bytes);
  if (DeviceOrFifo(named)) return WriteInPlace(*name, false, bytes);
  if (!S_ISLNK(named.st_mode)) return false;  // a folder, a block device, a socket
  // A link is followed only to a device or FIFO (/dev/stdout, /dev/fd/1): a link to a file
  // elsewhere would write where the user did not name, and replacing the link itself would
  // undo what its owner set up.
  struct stat target {};
  if (!TrustedLink(named) || ::stat(name->c_str(), &target) != 0) return false;
  return DeviceOrFifo(target) && WriteInPlace(*name, true, bytes);
}

}  // namespace flox::platform
