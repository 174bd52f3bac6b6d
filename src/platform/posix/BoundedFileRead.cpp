#include "platform/BoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace flox::platform {
namespace {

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

BoundedReadResult ReadFileOfAtMost(std::wstring_view path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  // A path that does not name one file unchanged (a NUL, an undecodable character) is a
  // file that cannot be opened, never a shorter or different one.
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return BoundedReadResult::CannotOpen;
  // Without waiting: a FIFO would otherwise hold the program until somebody writes to it.
  const FileDescriptor file(::open(name->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return BoundedReadResult::CannotOpen;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return BoundedReadResult::CannotOpen;
  if (!S_ISREG(info.st_mode)) return BoundedReadResult::NotAFile;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return BoundedReadResult::TooLarge;
  }

  return ReadChunksOfAtMost(static_cast<std::uint64_t>(info.st_size), maxBytes, bytes,
                            [&file](std::uint8_t* into, std::size_t wanted) -> std::optional<std::size_t> {
                              for (;;) {
                                const ssize_t got = ::read(file.get(), into, wanted);
                                if (got >= 0) return static_cast<std::size_t>(got);
                                if (errno != EINTR) return std::nullopt;
                              }
                            });
}

}  // namespace flox::platform
