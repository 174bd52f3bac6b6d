/*
 * Returns the computer's NetBIOS name, or an empty string when the system call fails.
 */
#include <string>

#include "platform/FileSystem.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

std::wstring HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &length)) return {};
  return std::wstring(name, length);
}

}  // namespace flox::platform
