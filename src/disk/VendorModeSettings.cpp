/*
 * Points the shared settings reader at the two fields of a struct that already holds the defaults,
 * so a field no source gives a usable value for is returned unchanged.
 */
#include "disk/VendorModeSettings.h"

#include "disk/VendorSettingsFile.h"

namespace flox {

VendorModeSettings LoadVendorModeSettings(const std::wstring& configurationFile,
                                          const char* (*getEnvironment)(const char*)) {
  VendorModeSettings settings;
  const VendorSetting entries[] = {
      {"vendor_mode_key", "FLOX_VENDOR_MODE_KEY", &settings.Key},
      {"enable_code", "FLOX_VENDOR_ENABLE_CODE", &settings.EnableCode},
  };
  // With 16 bits the reader takes 0 to 65535; 0x10000 would be ignored.
  LoadVendorSettings(configurationFile, getEnvironment, {"vendor-mode", 16}, entries);
  return settings;
}

VendorModeSettings LoadVendorModeSettings() {
  return LoadVendorModeSettings(VendorSettingsFilePath(), ProcessEnvironment);
}

}  // namespace flox
