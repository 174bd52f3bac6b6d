#include "platform/InstalledLocation.h"

#include "platform/windows/Win32.h"

namespace flox::platform {

// The Windows program is copied where it is used (a USB stick, a service folder) and
// keeps its log and its history beside itself wherever that is.
std::optional<std::wstring> InstalledLogDirectory(std::wstring_view) { return std::nullopt; }

std::optional<std::wstring> InstalledHistoryDirectory(std::wstring_view) { return std::nullopt; }

bool MakeLogDirectory(std::wstring_view path) {
  const std::wstring name(path);
  if (::CreateDirectoryW(name.c_str(), nullptr)) return true;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace flox::platform
