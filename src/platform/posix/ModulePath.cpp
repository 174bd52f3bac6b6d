/*
 * Gives the running program's own path as wide text, or empty text when the link cannot be read.
 */
#include <unistd.h>

#include <climits>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::platform {

std::wstring ModuleFilePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the returned length alone bounds the text.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return Utf8ToWide(std::string_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace flox::platform
