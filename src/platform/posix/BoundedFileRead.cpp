#include "platform/BoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace flox::platform {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

BoundedReadResult ReadFileOfAtMost(std::wstring_view path, std::uint64_t maxBytes,
                                   std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  // A path that does not name one file unchanged (a NUL, an undecodable character) is a
  // file that cannot be opened, never a shorter or different one.
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return BoundedReadResult::CannotOpen;
  const FileDescriptor file(::open(name->c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return BoundedReadResult::CannotOpen;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return BoundedReadResult::CannotOpen;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return BoundedReadResult::TooLarge;
  }

  // One byte beyond the limit is enough to tell that the file has grown past it.
  const std::uint64_t ceiling = maxBytes == std::numeric_limits<std::uint64_t>::max() ? maxBytes : maxBytes + 1;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  while (bytes.size() < ceiling) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, ceiling - bytes.size()));
    const std::size_t filled = bytes.size();
    bytes.resize(filled + wanted);
    const ssize_t got = ::read(file.get(), bytes.data() + filled, wanted);
    if (got < 0 && errno == EINTR) {
      bytes.resize(filled);
      continue;
    }
    if (got < 0) {
      bytes.clear();
      return BoundedReadResult::CannotOpen;
    }
    bytes.resize(filled + static_cast<std::size_t>(got));
    if (got == 0) return BoundedReadResult::Read;
  }
  bytes.clear();
  return BoundedReadResult::TooLarge;
}

}  // namespace flox::platform
