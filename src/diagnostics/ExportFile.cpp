#include "diagnostics/ExportFile.h"

#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/InstalledLocation.h"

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

std::wstring DefaultExportPathFor(std::wstring_view programDirectory, std::wstring_view fileName) {
  // A relative name: the file goes into the folder the program was started in.
  if (platform::InstalledLogDirectory(programDirectory)) return std::wstring(fileName);
  std::wstring path(programDirectory);
  path += platform::kPathSeparator;
  path += fileName;
  return path;
}

std::wstring DefaultExportPath(std::wstring_view fileName) {
  return DefaultExportPathFor(GetModuleDirectory(), fileName);
}

}  // namespace flox::diagnostics
