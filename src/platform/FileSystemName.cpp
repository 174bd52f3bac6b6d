// The rule for the names of files is the same on every system: only a path that converts
// to the system's form and back unchanged names a file.
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::platform {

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

}  // namespace flox::platform
