#include "diagnostics/ExportFile.h"

#include "log/LogFile.h"
#include "platform/FileSystem.h"

namespace flox::diagnostics {
namespace {

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

bool CreateTextFile(const std::wstring& path, std::string_view text) {
  return platform::ReplaceFile(path, WithCrLf(text));
}

bool CreateRawFile(const std::wstring& path, std::span<const std::uint8_t> bytes) {
  return platform::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::wstring BesideProgram(std::wstring_view fileName) {
  std::wstring path = GetModuleDirectory();
  path += platform::kPathSeparator;
  path += fileName;
  return path;
}

}  // namespace flox::diagnostics
