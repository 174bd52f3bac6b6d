#pragma once
// The two values the maker's firmware asks for before it runs a vendor-unique operation:
// the enable code and the vendor-mode key. They belong to the maker's firmware, not to
// this program, so they are settings: the defaults below are used unless the
// configuration gives others.
//
// Where the configuration is read, the first that gives a value winning:
//   1. the environment: FLOX_VENDOR_MODE_KEY and FLOX_VENDOR_ENABLE_CODE;
//   2. the file "flox-vendor.conf" beside the program, lines "vendor_mode_key = VALUE" and
//      "enable_code = VALUE" ('#' starts a comment).
// Values are 16-bit numbers, decimal or with "0x" hexadecimal. A value that is not one is
// ignored (with a log line that names the setting, never its value). The key is never
// written to the log or shown.
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/VendorSettingsFile.h"
#include "platform/wire/VarnexVendor.h"

namespace flox {

inline constexpr std::uint32_t kDefaultVendorModeKey = platform::wire::kFactoryVendorModeKey;
inline constexpr std::uint32_t kDefaultVendorEnableCode = platform::wire::kFactoryVendorEnableCode;

struct VendorModeSettings {
  std::uint32_t EnableCode = kDefaultVendorEnableCode;
  std::uint32_t Key = kDefaultVendorModeKey;
};

// Reads the settings as described above. getEnvironment answers a variable's value, or
// nothing (a null pointer) when it is not set.
VendorModeSettings LoadVendorModeSettings(const std::wstring& configurationFile,
                                          const char* (*getEnvironment)(const char*));

// The settings of this process: the environment and the file beside the program.
VendorModeSettings LoadVendorModeSettings();

}  // namespace flox
