#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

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

}  // namespace

bool AppendToSharedFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return false;
  const int fd = ::open(name->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes);
  ::close(fd);
  return ok;
}

bool FileExists(std::wstring_view path) {
  const std::optional<std::string> name = FileSystemName(path);
  struct stat info {};
  return name && ::stat(name->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::wstring_view path) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return std::nullopt;
  std::ifstream in(*name, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool ReplaceFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return false;
  const std::string temporary = *name + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), name->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace flox::platform
