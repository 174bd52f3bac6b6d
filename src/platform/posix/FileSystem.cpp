#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/TextCodec.h"

namespace flox::platform {

const wchar_t kPathSeparator = L'/';

std::optional<std::string> FileSystemName(std::wstring_view path) {
  // A NUL would end the name early, and a U+FFFD stands for bytes that were not UTF-8
  // (or a lone surrogate would become one): either way the name the kernel saw would be
  // shorter than, or different from, the one the user gave.
  if (path.empty() || path.find(L'\0') != std::wstring_view::npos || path.find(L'\xFFFD') != std::wstring_view::npos) {
    return std::nullopt;
  }
  std::string name = WideToUtf8(path);
  if (Utf8ToWide(name) != path) return std::nullopt;
  return name;
}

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
  // A name of its own that did not exist before: a fixed sibling name in a folder others
  // may write to (/tmp) could be a link planted there, which root would follow and
  // truncate.
  std::string temporary = *name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), name->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace flox::platform
