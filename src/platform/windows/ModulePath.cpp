#include <vector>

#include "platform/FileSystem.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

std::wstring ModuleFilePath() {
  // A long path does not fit MAX_PATH: the buffer grows until the name is not cut.
  std::vector<wchar_t> buffer(MAX_PATH);
  while (buffer.size() <= 32768) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

}  // namespace flox::platform
