#include "disk/VendorModeSettings.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "log/LogFile.h"
#include "platform/FileSystem.h"

namespace flox {
namespace {

constexpr const char* kKeyVariable = "FLOX_VENDOR_MODE_KEY";
constexpr const char* kEnableCodeVariable = "FLOX_VENDOR_ENABLE_CODE";
constexpr std::string_view kKeyName = "vendor_mode_key";
constexpr std::string_view kEnableCodeName = "enable_code";

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

std::optional<std::uint32_t> SixteenBitNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (value > 0xFFFF) return std::nullopt;
  return value;
}

// Takes the value into setting when it is a 16-bit number; otherwise logs the setting's
// name (never the value) and keeps what setting held.
void Take(const std::string& text, std::string_view name, std::uint32_t& setting) {
  if (const auto value = SixteenBitNumber(text)) {
    setting = *value;
  } else {
    WriteLog(L"[WARNING] vendor-mode setting %S is not a 16-bit number; it is ignored", std::string(name));
  }
}

}  // namespace

VendorModeSettings LoadVendorModeSettings(const std::wstring& configurationFile,
                                          const char* (*getEnvironment)(const char*)) {
  VendorModeSettings settings;
  if (const auto bytes = platform::ReadWholeFile(configurationFile)) {
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
      line = line.substr(0, line.find('#'));
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string name = Trim(std::string_view(line).substr(0, equals));
      const std::string value = Trim(std::string_view(line).substr(equals + 1));
      if (name == kKeyName) Take(value, kKeyName, settings.Key);
      if (name == kEnableCodeName) Take(value, kEnableCodeName, settings.EnableCode);
    }
  }
  if (getEnvironment != nullptr) {
    if (const char* value = getEnvironment(kKeyVariable)) Take(Trim(value), kKeyVariable, settings.Key);
    if (const char* value = getEnvironment(kEnableCodeVariable)) {
      Take(Trim(value), kEnableCodeVariable, settings.EnableCode);
    }
  }
  return settings;
}

VendorModeSettings LoadVendorModeSettings() {
  std::wstring file = GetModuleDirectory();
  file += platform::kPathSeparator;
  file += kVendorSettingsFileName;
  return LoadVendorModeSettings(file, [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace flox
