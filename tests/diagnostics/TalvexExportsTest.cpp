// The Talvex family's diagnostic exports against simulated controllers, compared with the
// files they must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "nvme/VarnexVendorMachine.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

namespace sim = platform::sim;
namespace wire = platform::wire;

// Packs one defect entry: bad flag in bit 31, type from bit 24, multi-plane flag in bit 23,
// address below. Entry(0, 2, 1, 5 << 3 | 6) is 0x0282002E. Nothing is masked, so a type of 128 or
// more would run into the bad flag.
std::uint32_t Entry(std::uint32_t bad, std::uint32_t type, std::uint32_t multiPlane, std::uint32_t address) {
  return bad << 31 | type << 24 | multiPlane << 23 | address;
}

// Two cores of eight dies each (last die 7: three index bits), 11-bit blocks.
sim::NvmeVendorSetup Controller(sim::NvmeVendorFamily family) {
  sim::NvmeVendorSetup setup;
  setup.family = family;
  setup.parameters.assign(1024, 0);
  setup.parameters[wire::kFwParameterCores] = 2;
  setup.parameters[wire::kFwParameterDies] = 16;
  // The ends are exclusive block numbers: System holds blocks 0 and 1, Buffer none because it ends
  // where System does, User blocks 2 and 3.
  setup.parameters[wire::kFwParameterSystemEnd] = 2;
  setup.parameters[wire::kFwParameterBufferEnd] = 2;  // an empty buffer group
  setup.parameters[wire::kFwParameterUserEnd] = 4;
  // One list per core. The low three address bits are the die index, the rest is the block; the
  // expected rows split the index into channel = index % 4 and die = index / 4. Address 13 is
  // block 1, index 5, so channel 1, die 1.
  setup.defects = {{Entry(1, 1, 0, 13), Entry(0, 2, 1, 5 << 3 | 6)},
                   {Entry(1, 1, 0, 9 << 3 | 3), Entry(0, 6, 0, 2 << 3 | 4), Entry(1, 0, 1, 7 << 3)}};
  // One list per core, indexed by block.
  setup.eraseCounts = {{10, 20, 30, 40}, {5, 15, 25, 35}};
  return setup;
}

// Builds a zeroed 4096-byte log page and copies each field to its offset. A field must end within
// the page, as the copy does not check it.
std::vector<std::uint8_t> Page(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> fields) {
  std::vector<std::uint8_t> page(4096, 0);
  for (const auto& [offset, bytes] : fields) std::copy(bytes.begin(), bytes.end(), page.begin() + offset);
  return page;
}

// The text with every line feed as CR LF, as the exports write it.
std::string Crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // The text must come with bare line feeds: one that already holds CR LF would end up with two
    // carriage returns.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class TalvexExports : public ::testing::Test {
 protected:
  // Gives a path that carries the test's name, so tests do not share files, and deletes what an
  // earlier run left there. Ask once and keep the path: another call with the same name deletes
  // the file an export has written.
  std::wstring File(const std::string& name) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("flox-export-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name);
    std::filesystem::remove(path);
    files_.push_back(path);
    return path.wstring();
  }
  // Binary mode keeps the carriage returns, which the comparisons with Crlf depend on.
  static std::string Read(const std::wstring& path) {
    std::ifstream in {std::filesystem::path(path), std::ios::binary};
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Cleaning up here also covers tests that a failed ASSERT ends early.
  ~TalvexExports() override {
    for (const auto& path : files_) std::filesystem::remove(path);
  }

  testing::VarnexVendorMachine machine_;
  std::vector<std::filesystem::path> files_;
};

TEST_F(TalvexExports, DefectListFiltersByTypeAndNumbersRowsAcrossCores) {
  machine_.Attach(1, Controller(sim::NvmeVendorFamily::Talvex));
  CDiskNVMeVarnexTalvex* disk = machine_.Disk(1);
  struct Case {
    std::int32_t selector;
    const char* rows;
    std::int32_t count;
  };
  // Selector 0 lists the entries of type 1, selector 1 all the others. The entry for block 7 has
  // its bad flag set and still appears under selector 1, so the type decides and not the flag. The
  // row number runs on from the first core to the second.
  for (const Case& c : {Case {0, "1,1,1,1\n2,3,0,9\n", 2}, Case {1, "1,2,1,5\n2,0,1,2\n3,0,0,7\n", 3}}) {
    SCOPED_TRACE(c.selector);
    const std::wstring path = File("defects.csv");
    std::int32_t count = -1;
    ASSERT_EQ(disk->GetSTDFALog_DefectList(c.selector, path, count), 1);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(Read(path), Crlf(std::string("No,Channel,Die,Block\n") + c.rows));
  }
}

TEST_F(TalvexExports, ErrorLogRestartsItsRowsPerCoreAndNamesTheTypes) {
  machine_.Attach(2, Controller(sim::NvmeVendorFamily::Morvin));
  const std::wstring path = File("errors.csv");
  // The type 1 entries are left out here. Of the rest, type 2 is named program, while 6 and 0 are
  // Unknown. The number starts again at 1 for the second core.
  ASSERT_EQ(machine_.Disk(2)->GetSTDFALog_ErrLogs(path), 1);
  EXPECT_EQ(Read(path), Crlf("No,Error Type,Channel,Die,Block,multi_plan_enable,bad_flag,Core\n"
                             "1,program,2,1,5,1,0,0\n"
                             "1,Unknown,0,1,2,0,0,1\n"
                             "2,Unknown,0,0,7,1,1,1\n"));
}

TEST_F(TalvexExports, EraseCountsPerGroupWithAnEmptyGroup) {
  machine_.Attach(1, Controller(sim::NvmeVendorFamily::Talvex));
  const std::wstring path = File("pe.csv");
  // Each group is taken over both cores. System has 10, 20, 5 and 15: the sum 50 over 4 is 12.5,
  // cut to 12. User has 30, 40, 25 and 35: 130 over 4 is 32.5, cut to 32. An empty group gives
  // -1,0,0, with no division by zero.
  ASSERT_EQ(machine_.Disk(1)->GetSTDFALog_PECount(path), 1);
  EXPECT_EQ(Read(path), Crlf("Group Name,MIN,MAX,AVG\nSystem,5,20,12\nBuffer,-1,0,0\nUser,25,40,32\n"));
}

// The whole report is compared byte for byte, so order, spelling and spacing of the names count as
// part of the format. "Reserved" occurs several times, so a name alone does not identify a row.
constexpr const char* kSmartRows = R"(name,value
Critical Warning,0
Composite Temperature,308
Available Spare,100
Available Spare Threshold,10
Percentage Used,0
Data Units Read,0
Data Units Written,0
Host Read Commands,0
Host Write Commands,0
Controller Busy Time,0
Power Cycles,0
Power On Hours,0
Unsafe Shutdowns,0
Media & Data Integrity Errors,0
Number of Error Information Log Entries,0
Warning Composite Temperature Time,0
Critical Composite Temporature Time,0
Temporature Sensor Temperature(TST) 1,0
Temporature Sensor Temperature(TST) 2,0
Temporature Sensor Temperature(TST) 3,0
Temporature Sensor Temperature(TST) 4,0
Temporature Sensor Temperature(TST) 5,0
Temporature Sensor Temperature(TST) 6,0
Temporature Sensor Temperature(TST) 7,0
Temporature Sensor Temperature(TST) 8,0
Controller Data Units Written,18446744073709551616
Super Capacitor,1
ECC Iterations,340282366920938463463374607431768211455
Supported Features (N/A),0
Temperature Throttling,72057594037927935
Power Consumption (255 = can not be measured),255
Wear Range Delta,0
Unaligned I/O,0
Mapped LBAs,4294967295
Program Fail Count,0
Erase Fail Count,0
Reserved,0
ThermalThrottlingThresholdPS1,0
ThermalThrottlingThresholdPS2,353
Upper Case Characters,""
Reserved,0
Manufacturing 8S bar-code,""
Supplier Model Number,""
Supplier Serial Number,""
Current 8S label,""
Reserved,0
NAND Written (i.e. "1" = 512000 bytes),0
The total number of LCRC/ECRC errors and other run-time link errors,0
SLC buffer written (i.e. "1"=512000 bytes),0
Reserved,0
Re-Assigned Sector Count,7
Program Fail Count (Worst Case),0
Program Fail Count (SSD Total),0
Erase Fail Count (Worst Case),0
Erase Fail Count (SSD Total),0
Wear Leveling Count,0
Used Reserved Block Count (Worst Case),0
Used Reserved Block Count (SSD Total),0
Reserved Block Count (SSD Total),-1
Data integrity Errors - UECC Errors,0
Data integrity Errors - CRC Checksum Failures,0
Data Integrity Errors - LBA Tag Mismatches,0
End-to-End Internal Data Path Errors,0
NVM Media Integrity Errors,0
)";

std::vector<std::uint8_t> Ones(std::size_t count) { return std::vector<std::uint8_t>(count, 0xFF); }

TEST_F(TalvexExports, SmartReportWithEmptyTextsAndWideCounters) {
  sim::NvmeVendorSetup setup = Controller(sim::NvmeVendorFamily::Talvex);
  setup.logPages[0xDF] = Page({});
  // 2^64, 2^128 - 1, the seven-byte and four-byte fields at their largest.
  setup.logPages[0xC0] =
      Page({{8, {1}}, {16, {1}}, {17, Ones(16)}, {34, Ones(7)}, {41, {255}}, {49, Ones(4)}, {491, {0x61, 0x01}}});
  // The same four 0xFF bytes print differently by field: Reserved Block Count is signed and gives
  // -1, while Mapped LBAs from page 0xC0 is unsigned and gives 4294967295. The 7 at offset 0 is
  // the re-assigned sector count.
  setup.logPages[0xCA] = Page({{0, {7}}, {8, Ones(4)}});
  machine_.Attach(1, setup);
  testing::TestLogFile log;
  const std::wstring path = File("smart.csv");
  ASSERT_EQ(machine_.Disk(1)->GetSTDFALog_SMART(path), 1);
  std::string expected = kSmartRows;
  EXPECT_EQ(Read(path), Crlf(expected));
  // A successful export leaves nothing in the log.
  EXPECT_TRUE(log.Messages().empty());
}

// Exports alternate between two drives to show that no digits or page bytes carry over from one
// call to the next. A 39-digit number on the first drive is followed by the single digit 9 on the
// second, where leftovers would show.
TEST_F(TalvexExports, TwoDrivesTwiceGiveTheirOwnDigits) {
  sim::NvmeVendorSetup first = Controller(sim::NvmeVendorFamily::Talvex);
  first.logPages[0xC0] = Page({{17, Ones(16)}});
  sim::NvmeVendorSetup second = Controller(sim::NvmeVendorFamily::Morvin);
  second.logPages[0xC0] = Page({{8, {1}}, {17, {9}}});
  for (sim::NvmeVendorSetup* setup : {&first, &second}) {
    setup->logPages[0xDF] = Page({});
    setup->logPages[0xCA] = Page({});
  }
  machine_.Attach(1, first);
  machine_.Attach(2, second);
  // Runs a full export and cuts out the rows from Controller Data Units Written up to Supported
  // Features, which hold the two 128-bit counters.
  const auto rows = [&](int drive, const char* name) {
    const std::wstring path = File(name);
    EXPECT_EQ(machine_.Disk(drive)->GetSTDFALog_SMART(path), 1);
    const std::string text = Read(path);
    const std::size_t at = text.find("Controller Data Units Written,");
    return text.substr(at, text.find("Supported Features") - at);
  };
  const std::string a1 = rows(1, "a1.csv");
  const std::string b1 = rows(2, "b1.csv");
  const std::string a2 = rows(1, "a2.csv");
  const std::string b2 = rows(2, "b2.csv");
  EXPECT_EQ(a1, Crlf("Controller Data Units Written,0\nSuper Capacitor,0\n"
                     "ECC Iterations,340282366920938463463374607431768211455\n"));
  EXPECT_EQ(b1, Crlf("Controller Data Units Written,18446744073709551616\nSuper Capacitor,0\nECC Iterations,9\n"));
  EXPECT_EQ(a2, a1);
  EXPECT_EQ(b2, b1);
}

TEST_F(TalvexExports, ExtendedSmartAsRowsAndAsRawBytes) {
  sim::NvmeVendorSetup setup = Controller(sim::NvmeVendorFamily::Talvex);
  // Fields are little-endian: 0x0136 is 310, and 0x2710 at 756 is 10000. The last line fills
  // record 31 of the 12-byte wafer records that start at 832. Its name ends in c1_15 because 31 =
  // 16 + 15.
  setup.logPages[0xFE] = Page({{1, {0x36, 0x01}},
                               {48, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
                               {512, Ones(4)},
                               {584, Ones(8)},
                               {756, {0x10, 0x27}},
                               {832 + 12 * 31, {1, 2, 3, 4, 5, 6, 'L', 'O', 'T', '4', '2', 99}}});
  machine_.Attach(1, setup);
  const std::wstring path = File("ext.csv");
  ASSERT_EQ(machine_.Disk(1)->GetSTDFALog_SMART_EXTENSION(path), 1);
  std::vector<std::string> lines;
  std::istringstream text(Read(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // One header, 74 plain values and 32 wafer records of 8 rows each. The first wafer row is
  // therefore lines[75]. getline removes just the line feed, hence the \r in the expected texts.
  ASSERT_EQ(lines.size(), 1u + 74u + 32u * 8u);
  EXPECT_EQ(lines[0], "name,value\r");
  EXPECT_EQ(lines[2], "temp_cur,310\r");
  EXPECT_EQ(lines[7], "data_units_written,18446744073709551616\r");
  EXPECT_EQ(lines[20], "core_vdd_idx,4294967295\r");
  EXPECT_EQ(lines[38], "chipkill_recovery,-1\r");
  EXPECT_EQ(lines[65], "free_blks_num,10000\r");
  EXPECT_EQ(lines[74], "da_reopt_tlc,0\r");
  EXPECT_EQ(lines[75], "wafer_info_c0_0_ch,0\r");
  const std::vector<std::string> last(lines.end() - 8, lines.end());
  // The rows do not follow the byte order: in the record the five lot bytes come before the run
  // number 99, in the report after it.
  EXPECT_EQ(last, (std::vector<std::string> {"wafer_info_c1_15_ch,1\r", "wafer_info_c1_15_ce,2\r",
                                             "wafer_info_c1_15_lun,3\r", "wafer_info_c1_15_wafer_id,4\r",
                                             "wafer_info_c1_15_x,5\r", "wafer_info_c1_15_y,6\r",
                                             "wafer_info_c1_15_run_no,99\r", "wafer_info_c1_15_lot_id,\"LOT42\"\r"}));

  const std::wstring raw = File("ext.bin");
  ASSERT_EQ(machine_.Disk(1)->GetSTDFALog_SMART_EXTENSION_BIN(raw), 1);
  const std::string bytes = Read(raw);
  // The raw export must hold the full page unchanged, zeros included.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), setup.logPages[0xFE]);
}

TEST_F(TalvexExports, AControllerWithoutTheVendorPagesGetsNoFileOfZeros) {
  machine_.Attach(1, Controller(sim::NvmeVendorFamily::Talvex));
  testing::TestLogFile log;
  const std::wstring raw = File("ext.bin");
  // This setup defines no page 0xFE, so the controller refuses the read. The export must then
  // return 0 without creating a file.
  EXPECT_EQ(machine_.Disk(1)->GetSTDFALog_SMART_EXTENSION_BIN(raw), 0);
  EXPECT_EQ(machine_.Disk(1)->GetSTDFALog_SMART_EXTENSION(File("ext.csv")), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(raw)));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(File("ext.csv"))));
  // One warning per export; 254 in its text is page 0xFE.
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.Messages()[0], "[WARNING] NVMe_GetLogPage(254) failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE");
}

TEST_F(TalvexExports, WithoutVendorCommandsTheExportsFailAndSayWhy) {
  const std::wstring path = File("pe.csv");
  testing::TestLogFile log;
  // A value no export would give here, so that a write to count on the failing path shows.
  std::int32_t count = 77;
  EXPECT_EQ(machine_.Disk(1)->GetSTDFALog_DefectList(0, path, count), 0);
  EXPECT_EQ(count, 77) << "written only on success";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path))) << "no rows were read";
  EXPECT_EQ(machine_.Disk(1)->GetSTDFALog_PECount(path), 0);
  const std::vector<std::string> lines = log.Messages();
  // Searches all messages instead of comparing the list, so other lines around this one do not
  // matter.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.find(
                                      "[ERROR] NVMe_GetFwParameter failed - SCT=0x0, SC=0x1, "
                                      "NVME_STATUS_INVALID_COMMAND_OPCODE") != std::string::npos;
                         }),
            lines.end());

  // The file is written once, when the rows are there.
  machine_.Attach(2, Controller(sim::NvmeVendorFamily::Morvin));
  // The directory does not exist, so opening the file fails although the controller can deliver
  // the rows.
  const std::wstring unwritable = (std::filesystem::temp_directory_path() / "no-such-dir" / "x.csv").wstring();
  EXPECT_EQ(machine_.Disk(2)->GetSTDFALog_ErrLogs(unwritable), 0);
  EXPECT_NE(log.Messages().back().find("[ERROR] GetSTDFALog_ErrLogs : Opening the file("), std::string::npos);
}

}  // namespace
}  // namespace flox
