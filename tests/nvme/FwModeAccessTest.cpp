// Where the firmware-mode access values come from, and that they never reach the log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "nvme/FwModeAccess.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

// Takes the place of the process environment. Each load is preceded by an assignment of the whole
// map, so no variable is left over from an earlier case.
std::map<std::string, std::string> environment;

// Answers like getenv: null for an absent name, otherwise text owned by the map, which is valid
// only until the map is assigned again.
const char* FromTable(const char* name) {
  const auto found = environment.find(name);
  return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(FwModeAccess, FactoryValuesUnlessTheFileOrTheEnvironmentSayOtherwise) {
  const auto file = std::filesystem::temp_directory_path() / "flox-fw-mode-access.conf";
  struct Case {
    const char* fileText;  // null: no file
    std::map<std::string, std::string> variables;
    std::uint32_t dword13, dword14;
  };
  // 287454020 is 0x11223344 in decimal, so the second case reads one number in both notations.
  // 0x1FFFFFFFF needs 33 bits and must give the factory value, not its low 32 bits.
  const Case cases[] = {
      {nullptr, {}, platform::wire::kFactoryFwModeAccess13, platform::wire::kFactoryFwModeAccess14},
      {"# site values\nnvme_fw_mode_access13 = 0x11223344\nnvme_fw_mode_access14=287454020\n",
       {},
       0x11223344,
       287454020},
      // The environment wins over the file; a value that is no 32-bit number is ignored.
      {"nvme_fw_mode_access13 = 0x11223344\n",
       {{"FLOX_NVME_FW_MODE_ACCESS13", "0xCAFEF00D"}, {"FLOX_NVME_FW_MODE_ACCESS14", "0x1FFFFFFFF"}},
       0xCAFEF00D,
       platform::wire::kFactoryFwModeAccess14},
      {"nvme_fw_mode_access14 = twelve\n",
       {},
       platform::wire::kFactoryFwModeAccess13,
       platform::wire::kFactoryFwModeAccess14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileText == nullptr ? "no file" : c.fileText);
    // Clears what an earlier case or an aborted run left, so that a null fileText really means no
    // file.
    std::filesystem::remove(file);
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the load reads it.
    if (c.fileText != nullptr) std::ofstream(file) << c.fileText;
    environment = c.variables;
    const NvmeFwModeAccess access = LoadNvmeFwModeAccess(file.wstring(), FromTable);
    EXPECT_EQ(access.Dword13, c.dword13);
    EXPECT_EQ(access.Dword14, c.dword14);
  }
  std::filesystem::remove(file);
}

TEST(FwModeAccess, ABadValueIsNamedButNeverShown) {
  testing::TestLogFile log;
  // Ten hex digits need 40 bits, so this value is rejected.
  environment = {{"FLOX_NVME_FW_MODE_ACCESS14", "0x9876543210"}};
  LoadNvmeFwModeAccess(L"", FromTable);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_NE(log.Messages()[0].find("FLOX_NVME_FW_MODE_ACCESS14"), std::string::npos);
  EXPECT_EQ(log.Messages()[0].find("9876543210"), std::string::npos);
}

}  // namespace
}  // namespace flox
