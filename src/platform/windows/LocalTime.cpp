/*
 * Formats the current local time by a strftime pattern; a result that does not fit 128 bytes with
 * its terminator comes out empty.
 */
#include <ctime>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::platform {

std::wstring LocalTimeText(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  if (::localtime_s(&local, &now) != 0) return {};
  char buffer[128];
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
  return AnsiToWide(std::string_view(buffer, length));
}

}  // namespace flox::platform
