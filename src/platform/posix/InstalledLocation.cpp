#include "platform/InstalledLocation.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/FileSystem.h"

namespace flox::platform {
namespace {

// Where the package manager (and an install to /usr/local) puts programs. /bin and /sbin
// are links to their /usr folders on most systems, but the running program's path may
// still name them.
constexpr std::array<std::wstring_view, 6> kInstalledProgramDirectories {
    L"/usr/bin", L"/usr/sbin", L"/usr/local/bin", L"/usr/local/sbin", L"/bin", L"/sbin"};

constexpr std::wstring_view kLogDirectory = L"/var/log/flox";
constexpr std::wstring_view kHistoryDirectory = L"/var/lib/flox";

bool IsInstalledProgramDirectory(std::wstring_view programDirectory) {
  return std::find(kInstalledProgramDirectories.begin(), kInstalledProgramDirectories.end(), programDirectory) !=
         kInstalledProgramDirectories.end();
}

// rwxr-x---: the log names the drives' serial numbers and part identifiers.
constexpr mode_t kLogDirectoryMode = 0750;

}  // namespace

std::optional<std::wstring> InstalledLogDirectory(std::wstring_view programDirectory) {
  if (!IsInstalledProgramDirectory(programDirectory)) return std::nullopt;
  return std::wstring(kLogDirectory);
}

std::optional<std::wstring> InstalledHistoryDirectory(std::wstring_view programDirectory) {
  if (!IsInstalledProgramDirectory(programDirectory)) return std::nullopt;
  return std::wstring(kHistoryDirectory);
}

bool MakeLogDirectory(std::wstring_view path) {
  const std::optional<std::string> name = FileSystemName(path);
  if (!name) return false;
  if (::mkdir(name->c_str(), kLogDirectoryMode) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return ::stat(name->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace flox::platform
