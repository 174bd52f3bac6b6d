// flox-service's NVMe diagnostic exports on the demo machine: the Morvin drive behind the
// in-box driver speaks the vendor commands; the one behind RST does not.
#include <gtest/gtest.h>

#include <string>

#include "frontends/service/ServiceFixture.h"

namespace flox {
namespace {

using testing::ProgramRun;

using FloxServiceNvmeDiagnostics = testing::ServiceFixture;

TEST_F(FloxServiceNvmeDiagnostics, ExportsOfTheDemoDrive) {
  const ProgramRun defects = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-defects", Out("d.csv")});
  EXPECT_EQ(defects.status, 0) << defects.err;
  EXPECT_NE(defects.out.find("2 defects"), std::string::npos) << defects.out;
  EXPECT_EQ(Read(Out("d.csv")), "No,Channel,Die,Block\r\n1,1,0,3\r\n2,1,0,3\r\n");

  const ProgramRun grown = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-defects", "--grown", Out("g.csv")});
  EXPECT_EQ(grown.status, 0) << grown.err;
  EXPECT_EQ(Read(Out("g.csv")), "No,Channel,Die,Block\r\n1,2,0,5\r\n2,0,0,8\r\n");

  const ProgramRun pe = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-pe-count", Out("pe.csv")});
  EXPECT_EQ(pe.status, 0) << pe.err;
  EXPECT_EQ(Read(Out("pe.csv")), "Group Name,MIN,MAX,AVG\r\nSystem,11,15,13\r\nBuffer,299,301,300\r\nUser,287,310,296\r\n");

  const ProgramRun smart = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-smart-csv", Out("s.csv")});
  EXPECT_EQ(smart.status, 0) << smart.err;
  const std::string rows = Read(Out("s.csv"));
  EXPECT_NE(rows.find("\r\nPower On Hours,2150\r\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\r\nController Data Units Written,18446744073709551616\r\nSuper Capacitor,1\r\n"),
            std::string::npos);
  EXPECT_NE(rows.find("\r\nRe-Assigned Sector Count,3\r\n"), std::string::npos);

  const ProgramRun bin = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-smart-ext-bin", Out("fe.bin")});
  EXPECT_EQ(bin.status, 0) << bin.err;
  EXPECT_EQ(Read(Out("fe.bin")).substr(0, 4), std::string("\x00\x37\x01\x00", 4));
}

TEST_F(FloxServiceNvmeDiagnostics, TheVendorLogIsReadWithProgress) {
  const ProgramRun log =
      program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-vu-log", "--length=5000", "--a=1", Out("vu.bin")});
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_NE(log.err.find("4096/5000"), std::string::npos) << log.err;
  EXPECT_NE(log.err.find("5000/5000\n"), std::string::npos) << log.err;
  const std::string bytes = Read(Out("vu.bin"));
  ASSERT_EQ(bytes.size(), 5000u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 37);
  EXPECT_EQ(bytes[200], '\0') << "the log ends after 96 bytes";

  const ProgramRun noLength = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-vu-log", Out("vu.bin")});
  EXPECT_EQ(noLength.status, 2);
}

TEST_F(FloxServiceNvmeDiagnostics, DrivesWithoutTheVendorCommandsFail) {
  const ProgramRun rst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-error-log", Out("e.csv")});
  EXPECT_EQ(rst.status, 1);
  EXPECT_NE(rst.err.find("the error log failed"), std::string::npos) << rst.err;
  const ProgramRun sata = program.Run({Demo(), "--fast", LogOption(), "--drive=0", "nvme-smart-ext-csv", Out("x.csv")});
  EXPECT_EQ(sata.status, 1);
  EXPECT_NE(sata.err.find("with vendor diagnostics"), std::string::npos) << sata.err;
}

}  // namespace
}  // namespace flox
