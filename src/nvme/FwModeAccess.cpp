/*
 * Starts from the factory access values and lets the shared settings loader replace either one,
 * driven by a table of file key, environment variable and destination field.
 */
#include "nvme/FwModeAccess.h"

#include "disk/VendorSettingsFile.h"

namespace flox {

NvmeFwModeAccess LoadNvmeFwModeAccess(const std::wstring& configurationFile,
                                      const char* (*getEnvironment)(const char*)) {
  NvmeFwModeAccess access;
  // The pointers lead into access, so it must outlive the load.
  const VendorSetting entries[] = {
      {"nvme_fw_mode_access13", "FLOX_NVME_FW_MODE_ACCESS13", &access.Dword13},
      {"nvme_fw_mode_access14", "FLOX_NVME_FW_MODE_ACCESS14", &access.Dword14},
  };
  LoadVendorSettings(configurationFile, getEnvironment, {"NVMe firmware-mode", 32}, entries);
  return access;
}

NvmeFwModeAccess LoadNvmeFwModeAccess() { return LoadNvmeFwModeAccess(VendorSettingsFilePath(), ProcessEnvironment); }

}  // namespace flox
