/*
 * Gives the system's host name as wide text, or empty text when the call fails.
 */
#include <unistd.h>

#include <climits>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::platform {

std::wstring HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return Utf8ToWide(name);
}

}  // namespace flox::platform
