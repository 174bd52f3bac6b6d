#include "nvme/FwModeAccess.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

#include "log/LogFile.h"
#include "platform/FileSystem.h"

namespace flox {
namespace {

constexpr const char* kAccess13Variable = "FLOX_NVME_FW_MODE_ACCESS13";
constexpr const char* kAccess14Variable = "FLOX_NVME_FW_MODE_ACCESS14";
constexpr std::string_view kAccess13Name = "nvme_fw_mode_access13";
constexpr std::string_view kAccess14Name = "nvme_fw_mode_access14";
constexpr std::wstring_view kSettingsFileName = L"flox-vendor.conf";

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

std::optional<std::uint32_t> ThirtyTwoBitNumber(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = hex ? std::string_view(text).substr(2) : std::string_view(text);
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Takes the value when it is a 32-bit number; otherwise logs the setting's name (never
// the value) and keeps what the setting held.
void TakeSetting(const std::string& text, std::string_view name, std::uint32_t& setting) {
  if (const auto value = ThirtyTwoBitNumber(text)) {
    setting = *value;
  } else {
    WriteLog(L"[WARNING] NVMe firmware-mode setting %S is not a 32-bit number; it is ignored", std::string(name));
  }
}

}  // namespace

NvmeFwModeAccess LoadNvmeFwModeAccess(const std::wstring& configurationFile,
                                      const char* (*getEnvironment)(const char*)) {
  NvmeFwModeAccess access;
  if (const auto bytes = platform::ReadWholeFile(configurationFile)) {
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
      line = line.substr(0, line.find('#'));
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string name = Trimmed(std::string_view(line).substr(0, equals));
      const std::string value = Trimmed(std::string_view(line).substr(equals + 1));
      if (name == kAccess13Name) TakeSetting(value, kAccess13Name, access.Dword13);
      if (name == kAccess14Name) TakeSetting(value, kAccess14Name, access.Dword14);
    }
  }
  if (getEnvironment != nullptr) {
    if (const char* value = getEnvironment(kAccess13Variable)) TakeSetting(Trimmed(value), kAccess13Variable, access.Dword13);
    if (const char* value = getEnvironment(kAccess14Variable)) TakeSetting(Trimmed(value), kAccess14Variable, access.Dword14);
  }
  return access;
}

NvmeFwModeAccess LoadNvmeFwModeAccess() {
  std::wstring file = GetModuleDirectory();
  file += platform::kPathSeparator;
  file += kSettingsFileName;
  return LoadNvmeFwModeAccess(file, [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace flox
