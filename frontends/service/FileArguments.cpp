#include "service/FileArguments.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox::service {
namespace {

namespace fs = std::filesystem;

bool Refuse(ServiceRun& run, const std::wstring& path, const char* why) {
  RefuseInService(run, Utf8(path) + ": " + why);
  return false;
}

}  // namespace

bool InputFileUsable(ServiceRun& run, const std::wstring& path) {
  const std::optional<std::string> name = platform::FileSystemName(path);
  if (!name) return Refuse(run, path, "not a usable file name");
  std::error_code error;
  const fs::file_status status = fs::status(*name, error);
  if (!fs::exists(status)) return Refuse(run, path, "no such file");
  if (!fs::is_regular_file(status)) return Refuse(run, path, "not a file");
  if (fs::file_size(*name, error) == 0 || error) return Refuse(run, path, "the file is empty");
  if (!std::ifstream(*name, std::ios::binary)) return Refuse(run, path, "the file cannot be read");
  return true;
}

bool OutputFileUsable(ServiceRun& run, const std::wstring& path) {
  const std::optional<std::string> name = platform::FileSystemName(path);
  if (!name) return Refuse(run, path, "not a usable file name");
  std::error_code error;
  if (fs::is_directory(*name, error)) return Refuse(run, path, "is a folder, not a file");
  const fs::path folder = fs::path(*name).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, error)) return Refuse(run, path, "its folder does not exist");
  return true;
}

}  // namespace flox::service
