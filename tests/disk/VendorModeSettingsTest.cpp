// Where the enable code and vendor-mode key come from: defaults, the file beside the
// program, the environment; and that a bad value is named in the log without its value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "disk/VendorModeSettings.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

// FromEnvironment takes only a name, so the variables it looks up have to live outside it. Each
// case replaces the whole map before loading.
std::map<std::string, std::string> environment;
const char* FromEnvironment(const char* name) {
  const auto found = environment.find(name);
  // An unset variable gives null, which differs from one set to empty text. The pointer leads into
  // the map's own string and is good only until environment is next assigned.
  return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(VendorModeSettings, TheFileAndThenTheEnvironmentReplaceTheFactoryValues) {
  testing::TestLogFile log;
  const std::filesystem::path file = log.path().parent_path() / "flox-vendor.conf";
  struct Case {
    const char* name;
    const char* fileText;  // null: no file
    std::map<std::string, std::string> variables;
    std::uint32_t enableCode;
    std::uint32_t key;
  };
  // The file case writes one number in two ways, since 4660 is 0x1234, and mixes in a CRLF ending,
  // a leading space and trailing comments. In the last case 0x12345 is 74565, above the 16-bit
  // limit of 65535.
  const std::vector<Case> cases {
      {"nothing configured", nullptr, {}, kDefaultVendorEnableCode, kDefaultVendorModeKey},
      {"file", "# service bench\nvendor_mode_key = 0x1234\r\n enable_code=4660 # decimal\n", {}, 0x1234, 0x1234},
      {"environment over file",
       "vendor_mode_key = 0x1234\n",
       {{"FLOX_VENDOR_MODE_KEY", "0xBEEF"}},
       kDefaultVendorEnableCode,
       0xBEEF},
      {"values that are no 16-bit numbers",
       "vendor_mode_key = 0x12345\nenable_code = twelve\n",
       {{"FLOX_VENDOR_ENABLE_CODE", "-1"}},
       kDefaultVendorEnableCode,
       kDefaultVendorModeKey},
  };
  for (const Case& c : cases) {
    // The file of the previous case would otherwise still be there for a case that wants none.
    std::filesystem::remove(file);
    // Binary mode keeps the \r\n as written. The temporary stream closes at the end of this
    // statement, so the text is complete on disk before it is loaded.
    if (c.fileText != nullptr) std::ofstream(file, std::ios::binary) << c.fileText;
    environment = c.variables;
    const VendorModeSettings settings = LoadVendorModeSettings(file.wstring(), FromEnvironment);
    EXPECT_EQ(settings.EnableCode, c.enableCode) << c.name;
    EXPECT_EQ(settings.Key, c.key) << c.name;
  }
  // Compared once after all cases, so this also shows that the first three logged nothing.
  EXPECT_EQ(log.Messages(), (std::vector<std::string> {
                                "[WARNING] vendor-mode setting vendor_mode_key is not a 16-bit number; it is ignored",
                                "[WARNING] vendor-mode setting enable_code is not a 16-bit number; it is ignored",
                                "[WARNING] vendor-mode setting FLOX_VENDOR_ENABLE_CODE is not a 16-bit number; it is "
                                "ignored"}));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace flox
