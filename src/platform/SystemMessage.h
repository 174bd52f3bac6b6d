#pragma once
// The operating system's own message for an error code of the Win32 numbering that the
// system records (see platform/StorageStack.h): on Windows its message table, elsewhere
// the C library's text for the matching errno. Empty when the system has no text for it.
#include <cstdint>
#include <string>

namespace flox::platform {

std::wstring SystemMessageText(std::uint32_t win32Code);

}  // namespace flox::platform
