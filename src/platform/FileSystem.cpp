/*
 * Reads and writes files through POSIX calls, converting wide paths to UTF-8 and reporting failure
 * as false, nothing or an empty text. Both writers send their bytes through one loop; appending
 * adds to the file itself, while replacing fills a sibling file and renames it at the end.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/TextCodec.h"

namespace flox::platform {
namespace {

// One write may take only part of the bytes: if 60 of 100 go out, the next turn starts at byte 60.
// A signal that arrives before anything was written just repeats the call.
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

std::wstring ModuleFilePath() {
  char buffer[PATH_MAX];
  // readlink adds no terminating NUL, so only the returned length marks the end.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return Utf8ToWide(std::string_view(buffer, static_cast<std::size_t>(length)));
}

bool AppendToSharedFile(std::wstring_view path, std::string_view bytes) {
  if (path.empty()) return false;
  const std::string name = WideToUtf8(path);
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes);
  ::close(fd);
  return ok;
}

bool FileExists(std::wstring_view path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts; a folder or a device does not.
  return ::stat(WideToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::wstring_view path) {
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool ReplaceFile(std::wstring_view path, std::string_view bytes) {
  const std::string name = WideToUtf8(path);
  const std::string temporary = name + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), name.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::wstring LocalTimeText(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  if (::localtime_r(&now, &local) == nullptr) return {};
  char buffer[128];
  // strftime returns 0 when the text and its NUL do not fit into the 128 bytes, which gives an
  // empty result.
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
  return AnsiToWide(std::string_view(buffer, length));
}

}  // namespace flox::platform
