// Text a drive sends, through flox-service's exports: whatever its bytes, each report keeps
// its rows, and the text stands in its row as one quoted field (quotes doubled, control
// bytes blank, a formula's first character guarded). A backup takes an identity only when it
// can give it back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontends/service/EditedMachine.h"
#include "frontends/service/ServiceFixture.h"

namespace flox {
namespace {

using namespace std::string_literals;
using testing::ProgramRun;

// Hexadecimal bytes of a vendor log page: zeros, with text at offset.
std::string PageHex(std::size_t offset, const std::string& text) {
  std::string bytes(offset, '\0');
  bytes += text;
  std::string hex;
  for (const char c : bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// The number of lines of a report, when every line ends with CR LF; -1 when a CR or LF
// stands anywhere else.
long CrLfLines(const std::string& text) {
  long lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++lines;
      ++i;
    } else if (text[i] == '\r' || text[i] == '\n') {
      return -1;
    }
  }
  return lines;
}

class FloxServiceDriveText : public testing::ServiceFixture {
 protected:
  // The demo machine whose NVMe drive 8 sends text as its 8S bar-code (page DFh) and its
  // first wafer record's lot number (page FEh), and whose SATA drive 7 reports text as its
  // serial number and firmware revision.
  std::string MachineSending(const std::string& text) const {
    const std::filesystem::path path = program.folder() / "machine.json";
    nlohmann::json machine = nlohmann::json::parse(std::ifstream(testing::SourcePath("machines/demo.json")));
    nlohmann::json& pages = testing::DriveNumbered(machine, 8)["nvme"]["vendor"]["log_pages"];
    pages["DF"] = PageHex(20, text);
    pages["FE"] = PageHex(832 + 6, text);
    nlohmann::json& sata = testing::DriveNumbered(machine, 7);
    sata["serial"] = text;
    sata["firmware"] = text;
    std::ofstream(path) << machine.dump(2);
    return path.string();
  }
  ProgramRun On(const std::string& machine, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--simulate=" + machine, "--save-machine=" + machine, "--fast", LogOption()});
    return program.Run(arguments);
  }
  bool Logged(const std::string& line) const {
    const std::vector<std::string> log = program.LogMessages(program.folder() / "service.txt");
    return std::any_of(log.begin(), log.end(), [&](const std::string& m) { return m.find(line) != std::string::npos; });
  }
  // What a command wrote beside the program ("Wrote PATH"), taken away from there.
  std::string TakeWritten(const ProgramRun& run, const char* name) const {
    const std::string written = run.out.substr(6, run.out.size() - 7);
    std::string text = Read(written);
    std::filesystem::rename(written, Out(name));
    return text;
  }
};

TEST_F(FloxServiceDriveText, EveryReportKeepsItsRowsAndQuotesTheDrivesText) {
  struct Case {
    const char* name;
    std::string text;   // what the drive sends
    std::string field;  // as the reports write it: the text up to its first zero byte, quoted
  };
  const Case cases[] = {
      {"a quote", "VX\"21", "\"VX\"\"21\""},
      {"a CR", "VX\r21", "\"VX 21\""},
      {"an LF", "VX\n21", "\"VX 21\""},
      {"a NUL",
       "VX\0"
       "21"s,
       "\"VX\""},
      {"a leading =", "=1+2", "\"'=1+2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string machine = MachineSending(c.text);

    ASSERT_EQ(On(machine, {"--drive=8", "nvme-smart-csv", Out("s.csv")}).status, 0);
    const std::string smart = Read(Out("s.csv"));
    EXPECT_EQ(CrLfLines(smart), 1 + 64);
    EXPECT_NE(smart.find("\r\nManufacturing 8S bar-code," + c.field + "\r\n"), std::string::npos) << smart;

    ASSERT_EQ(On(machine, {"--drive=8", "nvme-smart-ext-csv", Out("e.csv")}).status, 0);
    const std::string extension = Read(Out("e.csv"));
    EXPECT_EQ(CrLfLines(extension), 1 + 74 + 32 * 8);
    EXPECT_NE(extension.find("\r\nwafer_info_c0_0_lot_id," + c.field + "\r\n"), std::string::npos);
    EXPECT_NE(extension.find("\r\nwafer_info_c0_1_lot_id,\"\"\r\n"), std::string::npos);

    const ProgramRun info = On(machine, {"--drive=7", "dev-info"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string rows = TakeWritten(info, "info.csv");
    EXPECT_EQ(CrLfLines(rows), 1 + 55);
    EXPECT_TRUE(rows.starts_with("INDEX,NAME,VALUE(Dec)\r\n0,FW_Revision[8]," + c.field + "\r\n1,NANDID,")) << rows;
  }
}

TEST_F(FloxServiceDriveText, ABackupGivesTheSerialNumberBackAsItWasOrIsNotTaken) {
  struct Case {
    const char* name;
    std::string serial;  // what the drive reports
    std::string field;   // its backup line's field; "" when no backup is taken
    std::string reason;
  };
  const Case cases[] = {
      {"a quote", "VX\"21", "\"VX\"\"21\"", ""},
      {"a leading =", "=1+2", "\"'=1+2\"", ""},
      {"a NUL",
       "VX\0"
       "21"s,
       "\"VX\"", ""},  // IDENTIFY's text ends at the zero byte
      {"a CR", "VX\r21", "", "serial number \"VX 21\" holds the control byte 0x0D"},
      {"an LF", "VX\n21", "", "serial number \"VX 21\" holds the control byte 0x0A"},
      {"a leading ' before =", "'=1", "", "serial number \"'=1\" begins with ' before ="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string machine = MachineSending(c.serial);
    const ProgramRun backup = On(machine, {"--drive=7", "backup"});
    if (c.field.empty()) {
      EXPECT_EQ(backup.status, 1);
      EXPECT_TRUE(Logged("[ERROR][CDiskSataVarnexBase::BackupDiskInfo] The drive's " + c.reason)) << c.reason;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(FLOX_SERVICE_BINARY).parent_path() / "7_Backup.csv"));
      continue;
    }
    ASSERT_EQ(backup.status, 0) << backup.err;
    const std::string text = TakeWritten(backup, "backup.csv");
    EXPECT_TRUE(text.starts_with("PhyDiskNum,7\r\nModelName,\"Varnex QX211 SATA 1TB\"\r\nSerialNumber," + c.field +
                                 "\r\nEraseCounts,64\r\n"))
        << text;
    EXPECT_EQ(CrLfLines(text), 4 + 64);

    // Read back into the drive after its serial number was lost.
    ASSERT_EQ(On(machine, {"--drive=7", "set-serial", "LOST", "--yes"}).status, 0);
    const ProgramRun restore = On(machine, {"--drive=7", "restore", Out("backup.csv"), "--yes", "--replace-identity"});
    ASSERT_EQ(restore.status, 0) << restore.err;
    const std::string serial = c.serial.substr(0, c.serial.find('\0'));
    nlohmann::json saved = testing::ReadMachine(machine);
    EXPECT_EQ(testing::DriveNumbered(saved, 7)["serial"], serial);
  }
}

}  // namespace
}  // namespace flox
