#pragma once
// The two access values the maker's NVMe firmware wants before it changes its firmware
// mode. They belong to the firmware, not to this program, so they are settings: the
// factory values are used unless the configuration gives others.
//
// Where the configuration is read, the first that gives a value winning:
//   1. the environment: FLOX_NVME_FW_MODE_ACCESS13 and FLOX_NVME_FW_MODE_ACCESS14;
//   2. the file "flox-vendor.conf" beside the program, lines "nvme_fw_mode_access13 = VALUE"
//      and "nvme_fw_mode_access14 = VALUE" ('#' starts a comment).
// Values are 32-bit numbers, decimal or with "0x" hexadecimal. A value that is not one is
// ignored (with a log line that names the setting, never its value). The values are never
// written to the log or shown.
#include <cstdint>
#include <string>

#include "platform/wire/VarnexNvme.h"

namespace flox {

struct NvmeFwModeAccess {
  std::uint32_t Dword13 = platform::wire::kFactoryFwModeAccess13;
  std::uint32_t Dword14 = platform::wire::kFactoryFwModeAccess14;
};

// Reads the settings as described above. getEnvironment answers a variable's value, or
// a null pointer when it is not set.
NvmeFwModeAccess LoadNvmeFwModeAccess(const std::wstring& configurationFile,
                                      const char* (*getEnvironment)(const char*));

// The settings of this process: the environment and the file beside the program.
NvmeFwModeAccess LoadNvmeFwModeAccess();

}  // namespace flox
