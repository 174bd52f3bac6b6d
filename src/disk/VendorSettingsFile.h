#pragma once
// The one reader of the maker's vendor settings: numbers the maker's firmware asks for,
// taken from the environment or from "flox-vendor.conf" beside the program (lines
// "name = VALUE", '#' starts a comment), the environment winning. A value is a decimal or
// "0x" hexadecimal number no larger than the setting's maximum; anything else is ignored
// with a log line that names the setting, never its value.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace flox {

inline constexpr std::wstring_view kVendorSettingsFileName = L"flox-vendor.conf";

struct VendorSetting {
  std::string_view fileName;  // the name in the file
  const char* variable;       // the environment variable
  std::uint32_t* value;       // keeps its default unless the configuration gives one
};

struct VendorSettingGroup {
  const char* label;  // what the warning calls the group ("vendor-mode")
  int bits;           // 16 or 32: the largest value the settings take
};

// getEnvironment answers a variable's value, or a null pointer when it is not set.
void LoadVendorSettings(const std::wstring& configurationFile, const char* (*getEnvironment)(const char*),
                        const VendorSettingGroup& group, std::span<const VendorSetting> settings);

// "flox-vendor.conf" beside the running program.
std::wstring VendorSettingsFilePath();

// The process's environment, for getEnvironment.
const char* ProcessEnvironment(const char* name);

}  // namespace flox
