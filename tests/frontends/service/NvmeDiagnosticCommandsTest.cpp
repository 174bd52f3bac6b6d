// flox-service's NVMe diagnostic exports on the demo machine: the Morvin drive behind the
// in-box driver speaks the vendor commands; the one behind RST does not.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frontends/service/EditedMachine.h"
#include "frontends/service/ServiceFixture.h"

namespace flox {
namespace {

using testing::ProgramRun;

// Runs the NVMe exports of flox-service against simulated controllers and compares the files they
// write, or must not write, with what is expected. A test uses the demo machine as it is, or calls
// Edited to write a copy in which the vendor part of drive 8 answers differently, and passes the
// option it returns to the program. No run here saves the machine, so what a controller answers
// depends on the demo file and the edit alone. Logged then looks for the reason of a failure in
// service.txt.
class FloxServiceNvmeDiagnostics : public testing::ServiceFixture {
 protected:
  // The demo machine with drive 8 changed by edit; returns --simulate=.
  std::string Edited(const std::function<void(nlohmann::json& vendor)>& edit) const {
    // The path is the same for every call, so a new edit replaces the machine of the one before.
    // It starts from the demo again, and edits do not add up.
    const auto machine = program.folder() / "machine.json";
    // The vendor object is handed on by reference, so what edit changes or erases lands in the
    // file that is written.
    testing::WriteEditedDemo(machine, 8, [&](nlohmann::json& drive) { edit(drive["nvme"]["vendor"]); });
    return "--simulate=" + machine.string();
  }
  bool Logged(const std::string& line) const {
    // A part of a message is enough, so a caller can leave out what it does not want to fix.
    for (const std::string& message : program.LogMessages(program.folder() / "service.txt")) {
      if (message.find(line) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(FloxServiceNvmeDiagnostics, ExportsOfTheDemoDrive) {
  const ProgramRun defects = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-defects", Out("d.csv")});
  EXPECT_EQ(defects.status, 0) << defects.err;
  EXPECT_NE(defects.out.find("2 defects"), std::string::npos) << defects.out;
  // The file is compared whole, with its CRLF line ends. Both rows name channel 1, die 0, block 3:
  // equal entries are not merged, and the count of 2 agrees.
  EXPECT_EQ(Read(Out("d.csv")), "No,Channel,Die,Block\r\n1,1,0,3\r\n2,1,0,3\r\n");

  const ProgramRun grown =
      program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-defects", "--grown", Out("g.csv")});
  EXPECT_EQ(grown.status, 0) << grown.err;
  EXPECT_EQ(Read(Out("g.csv")), "No,Channel,Die,Block\r\n1,2,0,5\r\n2,0,0,8\r\n");

  const ProgramRun pe = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-pe-count", Out("pe.csv")});
  EXPECT_EQ(pe.status, 0) << pe.err;
  EXPECT_EQ(Read(Out("pe.csv")),
            "Group Name,MIN,MAX,AVG\r\nSystem,11,15,13\r\nBuffer,299,301,300\r\nUser,287,310,296\r\n");

  const ProgramRun smart = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-smart-csv", Out("s.csv")});
  EXPECT_EQ(smart.status, 0) << smart.err;
  // The searches below include the line ends around a row, so that 2150 cannot match the beginning
  // of a longer number.
  const std::string rows = Read(Out("s.csv"));
  EXPECT_NE(rows.find("\r\nPower On Hours,2150\r\n"), std::string::npos) << rows;
  // The value is 2 to the power of 64, one more than a 64-bit integer holds, so the counter must
  // be printed from a wider one. The text spans two rows and so fixes their order too.
  EXPECT_NE(rows.find("\r\nController Data Units Written,18446744073709551616\r\nSuper Capacitor,1\r\n"),
            std::string::npos);
  EXPECT_NE(rows.find("\r\nRe-Assigned Sector Count,3\r\n"), std::string::npos);

  const ProgramRun bin = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-smart-ext-bin", Out("fe.bin")});
  EXPECT_EQ(bin.status, 0) << bin.err;
  // The length 4 is needed because the text starts with a zero byte; without it the string would
  // be empty and the check would fail.
  EXPECT_EQ(Read(Out("fe.bin")).substr(0, 4), std::string("\x00\x37\x01\x00", 4));
}

TEST_F(FloxServiceNvmeDiagnostics, TheVendorLogIsReadWithProgress) {
  const ProgramRun log =
      program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-vu-log", "--length=5000", "--a=1", Out("vu.bin")});
  EXPECT_EQ(log.status, 0) << log.err;
  // Progress is seen at 4096 and at 5000, so the end of the log is asked for as the rest, 904
  // bytes, and not rounded up. The last report ends its line.
  EXPECT_NE(log.err.find("4096/5000"), std::string::npos) << log.err;
  EXPECT_NE(log.err.find("5000/5000\n"), std::string::npos) << log.err;
  const std::string bytes = Read(Out("vu.bin"));
  // Stops the test on a short file, as the lines below index into it.
  ASSERT_EQ(bytes.size(), 5000u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 37);
  // The file keeps the length that was asked for, 5000 bytes; past the end of the log it holds
  // zeros.
  EXPECT_EQ(bytes[200], '\0') << "the log ends after 96 bytes";

  // The length has no default: leaving it out is a usage error.
  const ProgramRun noLength = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-vu-log", Out("vu.bin")});
  EXPECT_EQ(noLength.status, 2);
}

TEST_F(FloxServiceNvmeDiagnostics, DrivesWithoutTheVendorCommandsFail) {
  // Two different failures with status 1: drive 10 is accepted as a drive for the command and the
  // read itself fails, while the SATA drive 0 is refused for its kind.
  const ProgramRun rst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-error-log", Out("e.csv")});
  EXPECT_EQ(rst.status, 1);
  EXPECT_NE(rst.err.find("the error log failed"), std::string::npos) << rst.err;
  const ProgramRun sata = program.Run({Demo(), "--fast", LogOption(), "--drive=0", "nvme-smart-ext-csv", Out("x.csv")});
  EXPECT_EQ(sata.status, 1);
  EXPECT_NE(sata.err.find("with vendor diagnostics"), std::string::npos) << sata.err;
  EXPECT_TRUE(Logged("is not one of the maker's NVMe drives with vendor diagnostics"));
}

// What the drive refused, or a controller that cannot be, never becomes a file: the export
// fails, says why in the log, and leaves the file as it was.
TEST_F(FloxServiceNvmeDiagnostics, ARefusedOrImplausibleReadLeavesTheFileAsItWas) {
  struct Case {
    std::function<void(nlohmann::json& vendor)> edit;
    std::vector<std::string> command;
    std::string line;
  };
  const std::string out = Out("out.dat");
  const std::string missingFolder = Out("no-such-folder/out.csv");
  // The page keys are hexadecimal and the log is decimal: FE is 15 * 16 + 14 = 254. In the case of
  // parameter 3 the log shows 4294967295 divided by the 2 cores and rounded down, 2147483647 dies
  // per core. The last case needs no edit, since the output folder is what is wrong.
  const Case cases[] = {
      {[](nlohmann::json& vendor) { vendor["log_pages"].erase("FE"); },
       {"nvme-smart-ext-bin", out},
       "[WARNING] NVMe_GetLogPage(254) failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"},
      {[](nlohmann::json& vendor) { vendor["log_pages"].erase("FE"); },
       {"nvme-smart-ext-csv", out},
       "[WARNING] NVMe_GetLogPage(254) failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"},
      // The first piece is refused, the last is not: every piece counts.
      {[](nlohmann::json& vendor) { vendor["vu_log_refused_piece"] = 0; },
       {"nvme-vu-log", "--length=5000", out},
       "[ERROR] NVMe_ReadVuLog failed - SCT=0x2, SC=0x81, NVME_STATUS_NVM_UNRECOVERED_READ_ERROR"},
      // Wrong access values: the controller stays out of its engineering mode.
      {[](nlohmann::json& vendor) { vendor["access14"] = 1; },
       {"nvme-error-log", out},
       "[ERROR] NVMe_GetFwParameter failed - SCT=0x0, SC=0xC, NVME_STATUS_COMMAND_SEQUENCE_ERROR"},
      {[](nlohmann::json& vendor) { vendor["parameters"]["69"] = 70000; },
       {"nvme-pe-count", out},
       "[ERROR] GetSTDFALog_PECount : implausible block range end 70000 (firmware parameter 69)"},
      {[](nlohmann::json& vendor) { vendor["parameters"]["4"] = 4294967295u; },
       {"nvme-defects", out},
       "[ERROR] NVMe_GetCoreAndDieInfo : implausible controller of 4294967295 cores"},
      {[](nlohmann::json& vendor) { vendor["parameters"]["3"] = 4294967295u; },
       {"nvme-error-log", out},
       "[ERROR] NVMe_GetCoreAndDieInfo : implausible controller of 2 cores and 2147483647 dies per core"},
      {[](nlohmann::json&) {},
       {"nvme-smart-csv", missingFolder},
       "[ERROR][flox-service] " + missingFolder + ": its folder does not exist"},
  };
  for (const Case& c : cases) {
    // Written anew for each case and closed at the end of the statement, so the program finds a
    // complete older file under the output name.
    std::ofstream(out, std::ios::binary) << "earlier";
    std::vector<std::string> arguments {Edited(c.edit), "--fast", LogOption(), "--drive=8"};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProgramRun run = program.Run(arguments);
    EXPECT_EQ(run.status, 1) << c.line;
    EXPECT_TRUE(Logged(c.line)) << c.line;
    EXPECT_EQ(Read(out), "earlier") << c.line;
  }
  // The missing folder was not created on the way either.
  EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

// The SMART report of a drive that refuses page DFh is not written: the file under the name
// asked for stays the complete older report, never one that stops early without a mark.
// The log says where the report would have stopped.
TEST_F(FloxServiceNvmeDiagnostics, ASmartReportWithARefusedPageLeavesTheOlderFileAsItWas) {
  // DF is the page the log calls 223, 13 * 16 + 15. The rest of the vendor data stays, so the
  // report fails at this page and not at its start.
  const std::string simulate = Edited([](nlohmann::json& vendor) { vendor["log_pages"].erase("DF"); });
  std::ofstream(Out("s.csv"), std::ios::binary) << "the complete older report";
  const ProgramRun run = program.Run({simulate, "--fast", LogOption(), "--drive=8", "nvme-smart-csv", Out("s.csv")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Read(Out("s.csv")), "the complete older report");
  EXPECT_TRUE(Logged("[WARNING] NVMe_GetLogPage(223) failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"));
  const std::vector<std::string> log = program.LogMessages(program.folder() / "service.txt");
  // Matched by the beginning, which leaves open the name of the part where the report would have
  // ended.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("[ERROR] GetSTDFALog_SMART : page 223 was not read; the report ends before ");
  }));
}

}  // namespace
}  // namespace flox
