// The maker's service diagnostics against a simulated drive: each export compared with
// the file it must give, the log parse rules, and the identity backup and restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ata/CommandErrors.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "log/LogFile.h"
#include "platform/TextCodec.h"
#include "support/SimMachineFixture.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using platform::sim::SimSataDrive;

// 67 NAND parameters: LogTotBlcks (6) = 10, firstUserBlock (50) = 2,
// logBlkFirstUserSlcBlk (65) = 4, logBlkFirstUserTlcBlk (66) = 6; the others their index.
std::string NandParameters() {
  std::string list;
  for (int i = 0; i < 67; ++i) {
    // Each changed value differs from its index, so a value taken from the wrong position shows
    // up. The block limits rise as 2, 4, 6 and 10, which gives every group of the erase-count test
    // some blocks of its own.
    const int value = i == 6 ? 10 : i == 50 ? 2 : i == 65 ? 4 : i == 66 ? 6 : i;
    // The separator goes before each entry but the first, because JSON takes no comma after the
    // last one.
    list += (i == 0 ? "" : ", ") + std::to_string(value);
  }
  return "[" + list + "]";
}

// The vendor SMART record: temp_sensor_1 = 41 at 206, temp_sensor_2 = 38 at 208, the high
// half of data_units_read (offset 36) = 1, and the first wafer record 1 2 3 4 5 6.
std::string SmartRecordHex() {
  // The length has to stay 3908, since the binary export is checked against that size. Bytes not
  // set below stay zero, and the tests count on it, for example in the closing row
  // wafer_info_c1_127_y,0.
  std::string bytes(3908, '\0');
  bytes[206] = 41;
  bytes[208] = 38;
  // Byte 8 of the little-endian counter weighs 2^64, so the exported value is
  // 18446744073709551616, one more than 64 bits can hold. An export that read the low half alone
  // would write 0.
  bytes[36 + 8] = 1;
  // Bytes 836 to 841 take the values 1 to 6, so each of the six wafer columns has its own value
  // and a swapped pair would be noticed.
  for (int i = 0; i < 6; ++i) bytes[836 + i] = static_cast<char>(i + 1);
  std::string hex;
  for (const char c : bytes) {
    static const char* digits = "0123456789abcdef";
    // The high digit comes first: 41 is 0x29 and becomes "29". The cast keeps a byte of 0x80 or
    // more from being shifted as a negative number where char is signed.
    hex += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
    hex += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// Returns a bare "vendor" member without outer braces, which Machine() splices into a drive
// object. In a program/erase row, fields 0 to 3 are channel, die, block and page, field 5 is the
// kind, field 6 the ISR type and the last field the status: the first row is channel 1, die 0,
// block 10, page 5, kind 2, ISR type 7, status 48879 = 0xbeef. Read rows share fields 0 to 3 and 6
// and also end in the status. The short row of three numbers is the end marker.
std::string Vendor() {
  return R"("vendor": {"customer_code": 2, "security_password": "hunter2", "nand_parameters": )" + NandParameters() +
         R"(, "erase_counts": [5, 7, 20, 22, 30, 34, 40, 41, 42, 47],
    "defects": [{"type": 0, "channel": 1, "die": 0, "block": 300}, {"type": 1, "channel": 3, "die": 1, "block": 7},
                {"type": 0, "channel": 2, "die": 1, "block": 65535}],
    "program_erase_log": [
      [1, 0, 10, 5, 0, 2, 7, 0, 0, 0, 0, 0, 48879],
      [0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9],
      [2, 1, 11, 6, 0, 3, 1, 0, 0, 0, 0, 0, 16],
      [3, 0, 12, 7, 0, 4, 2, 0, 0, 0, 0, 0, 17],
      [0, 1, 13, 8, 0, 5, 3, 0, 0, 0, 0, 0, 18],
      [1, 1, 14, 9, 0, 0, 4, 0, 0, 0, 0, 0, 19],
      [1, 1, 15, 9, 0, 6, 4, 0, 0, 0, 0, 0, 20],
      [237, 254, 57005],
      [3, 1, 16, 9, 0, 2, 5, 0, 0, 0, 0, 0, 21]],
    "read_error_log": [[2, 0, 20, 1, 0, 0, 8, 0, 0, 3], [0, 0, 0, 0, 0, 0, 1, 1, 1, 1], [0, 1, 21, 2, 0, 0, 9, 0, 0, 4]],
    "smart_record_hex": ")" +
         SmartRecordHex() + R"(", "uart_pages": ["boot ok\n", "", "nand ready\n"], "vth_steps": 6})";
}

// Drives 0 and 1 carry the same vendor data under two models, so the tests can run either disk
// class on known values. Drive 2 has a mode key of its own and none of the vendor data; it is the
// one that refuses vendor mode.
std::string Machine() {
  return R"({"drives": [
  {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000001", "firmware": "N1550X07",
   "sectors": 500118192, "smart": {"attributes": [
       {"id": 1, "flags": 50, "current": 100, "worst": 99, "raw": 1, "threshold": 6},
       {"id": 181, "flags": 50, "raw": 2},
       {"id": 194, "flags": 34, "current": 60, "worst": 40, "raw": 193274839080}]}, )" +
         Vendor() + R"(},
  {"number": 1, "model": "Varnex QX301 SATA 512GB", "serial": "VX3010000001", "firmware": "N1550X07",
   "sectors": 500118192, )" +
         Vendor() + R"(},
  {"number": 2, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000002", "firmware": "N1550X07",
   "sectors": 500118192, "vendor": {"mode_key": 4660}}
]})";
}

std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps the CR LF pairs as they are in the file, which the comparisons depend on. A
  // file that cannot be opened reads as an empty string, so a missing export fails the text
  // comparison instead of stopping the test.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text as the exports write it: every line ends in CR LF.
std::string CrLf(std::string_view text) {
  // The input must have bare LF line ends: "a\n" becomes "a\r\n", while text that already held CR
  // LF would get a second CR.
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Sets up three disk objects by hand, without a scan, each addressing one drive of the simulated
// machine. Exports with a path of the caller's choice go to the test's own folder; those that
// choose their own path are registered through BesideProgram and removed one by one.
class VarnexDiagnostics : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the simulated machine already exists when
  // Address reads the model and serial number from it.
  VarnexDiagnostics() {
    Address(qx211, 0);
    Address(qx301, 1);
    Address(wrongKey, 2);
  }
  // Runs after TearDown and before the members are destroyed, so the folder path is still valid
  // here.
  ~VarnexDiagnostics() override { std::filesystem::remove_all(folder); }

  void Address(CDiskSataVarnexBase& disk, int number) {
    disk.PhysicalDriveNo = number;
    disk.Transport = TRANSPORT_ATA_PT;
    // Code 1 is only a starting value. The vendor data holds customer code 2, which reaches the
    // disk object when a test calls UpdateCustomerCode.
    disk.SetCustomerCode(1);
    disk.SetModelName(platform::AnsiToWide(Drive(number).model()));
    disk.SetSerialNumber(platform::AnsiToWide(Drive(number).serial()));
  }
  SimSataDrive& Drive(int number) { return *fixture.machine().Drive(number); }
  std::wstring Out(const char* name) const { return (folder / name).wstring(); }
  // A file the diagnostics put beside the program; removed when the test ends.
  std::filesystem::path BesideProgram(const std::wstring& path) {
    // The path is noted before the test reads the file, so the file is removed even if a later
    // check fails. Returning the path lets the call sit inside ReadText.
    besideProgram.push_back(path);
    return path;
  }

  testing::TestLogFile log;
  testing::SimMachineFixture fixture {Machine()};
  // One folder a test: CTest may run the tests side by side.
  std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) /
      (std::string("varnex-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  CDiskSataVarnexQX211 qx211;
  CDiskSataVarnexQX301 qx301;
  CDiskSataVarnexQX211 wrongKey;
  std::vector<std::filesystem::path> besideProgram;

  void TearDown() override {
    // A path whose file is already gone does no harm: remove then returns false.
    for (const auto& path : besideProgram) std::filesystem::remove(path);
  }
  // A folder left behind by an interrupted run is accepted, as create_directories does not fail on
  // an existing one.
  void SetUp() override { std::filesystem::create_directories(folder); }
};

TEST_F(VarnexDiagnostics, TheDefectListHoldsTheDefectsOfOneType) {
  // Starting at -1 makes sure that the 2 checked below was stored by the call.
  std::int32_t count = -1;
  ASSERT_EQ(diagnostics::GetSTDFALog_DefectList(qx211, 0, Out("defects.csv"), count), 1);
  EXPECT_EQ(count, 2);
  // The type 1 defect in the middle is left out and the rows are numbered by output position, so
  // the third defect of the drive becomes row 1. Block 65535 is listed like any other.
  EXPECT_EQ(ReadText(Out("defects.csv")), CrLf("No,Channel,Die,Block\n0,1,0,300\n1,2,1,65535\n"));
  EXPECT_EQ(log.Messages().front(),
            "START GetSTDFALog_DefectList : DefectType(0), FilePath(" + platform::WideToUtf8(Out("defects.csv")) + ")");
}

TEST_F(VarnexDiagnostics, TheErrorLogSkipsEmptyEntriesStopsAtTheEndMarkerAndGroupsByKind) {
  // Nine program/erase rows shrink to four: one is empty (its first six fields are zero, though
  // the rest hold 9), two have kinds 0 and 6, one is the marker and one follows it. The numbering
  // runs on across the groups Program, Read and Erase, and the status is written in hex, so 17
  // becomes 0x11.
  ASSERT_EQ(diagnostics::GetSTDFALog_ErrLogs(qx211, Out("errors.csv")), 1);
  // Program rows are kinds 2 and 4, erase rows kinds 3 and 5; kinds 0 and 6 are not
  // listed, nor the entry after the end marker.
  EXPECT_EQ(ReadText(Out("errors.csv")), CrLf("No,Error Type,Channel,Die,Block,Page,STATUS,ISRType\n"
                                              "0,Program,1,0,10,5,0xbeef,7\n"
                                              "1,Program,3,0,12,7,0x11,2\n"
                                              "2,Read,2,0,20,1,0x3,8\n"
                                              "3,Read,0,1,21,2,0x4,9\n"
                                              "4,Erase,2,1,11,6,0x10,1\n"
                                              "5,Erase,0,1,13,8,0x12,3\n"));
}

TEST_F(VarnexDiagnostics, EraseCountsAreGroupedIntoSystemBufferAndUserBlocks) {
  // The limits come from the NAND parameters 2, 4, 6 and 10. The user blocks hold 20, 22, 40, 41,
  // 42 and 47, whose sum 212 divided by 6 is 35.33, written as 35.
  ASSERT_EQ(diagnostics::GetSTDFALog_PECount(qx211, Out("pe.csv")), 1);
  // Blocks 0-1 System, 4-5 Buffer, 2-3 and 6-9 User.
  EXPECT_EQ(ReadText(Out("pe.csv")), CrLf("GroupName,MIN,MAX,AVG\nSystem,5,7,6\nBuffer,30,34,32\nUser,20,47,35\n"));
}

TEST_F(VarnexDiagnostics, TheSmartCsvNamesTheAttributesForTheCustomerAndAddsTheTemperatures) {
  qx211.UpdateCustomerCode();  // KESTO: attribute 181 has its own name
  ASSERT_EQ(diagnostics::GetSTDFALog_SMART(qx211, Out("smart.csv")), 1);
  const std::string text = ReadText(Out("smart.csv"));
  // The comparison ends at the first unknown attribute, so the filler rows after the known ones
  // are not checked. Attribute 181 is described without current and worst values and shows 100 for
  // both. The raw value of 194 is 45 * 2^32 + 20 * 2^16 + 40; rows 260 to 262 are made from these
  // three parts and repeat the other columns of 194.
  EXPECT_EQ(text.substr(0, text.find("0,Unknown_Attribute")), CrLf("id,name,value,normalized,worst,flag,threshold\n"
                                                                   "1,Raw Read Error Rate,1,100,99,50,6\n"
                                                                   "181,Non-4K Aligned Access Count,2,100,100,50,0\n"
                                                                   "194,Temperature,193274839080,60,40,34,0\n"
                                                                   "260,Temperature (Current),40,60,40,34,0\n"
                                                                   "261,Temperature (Min),45,60,40,34,0\n"
                                                                   "262,Temperature (Max),20,60,40,34,0\n"));
}

TEST_F(VarnexDiagnostics, TheSmartExtensionReadsTheVendorRecordAtItsOwnOffsets) {
  ASSERT_EQ(diagnostics::GetSTDFALog_SMART_EXTENSION(qx301, Out("ext.csv")), 1);
  const std::string text = ReadText(Out("ext.csv"));
  // Several rows in one string also check that they follow each other directly. The line ends are
  // spelled out because these are plain literals that do not pass through CrLf.
  for (const char* row : {"name,value\r\ncritical_warning,0\r\n", "data_units_read,18446744073709551616\r\n",
                          "temp_sensor_1,41\r\ntemp_sensor_2,38\r\n", "wl_write,0\r\n",
                          "wafer_info_c0_0_ch,1\r\nwafer_info_c0_0_ce,2\r\nwafer_info_c0_0_lun,3\r\n"
                          "wafer_info_c0_0_wafer_id,4\r\nwafer_info_c0_0_x,5\r\nwafer_info_c0_0_y,6\r\n"}) {
    EXPECT_NE(text.find(row), std::string::npos) << row;
  }
  // One header, 74 single fields and 2 * 128 wafer records of six columns make 1611 lines. A field
  // added to or dropped from the export changes this sum.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 74 + 2 * 128 * 6);
  EXPECT_TRUE(text.ends_with("wafer_info_c1_127_y,0\r\n"));

  // The binary export holds the record itself, so its offsets are those of SmartRecordHex: 41 at
  // 206, and 6 at 836 + 5 = 841.
  ASSERT_EQ(diagnostics::GetSTDFALog_SMART_EXTENSION_BIN(qx301, Out("ext.bin")), 1);
  const std::string bytes = ReadText(Out("ext.bin"));
  ASSERT_EQ(bytes.size(), 3908u);
  EXPECT_EQ(bytes[206], 41);
  EXPECT_EQ(bytes[841], 6);
}

TEST_F(VarnexDiagnostics, TheFirmwareParametersAreNamedRowByRow) {
  std::wstring path;
  // The function chooses the file itself and hands its path back through the second argument.
  ASSERT_EQ(diagnostics::GetFWParameterAsCSVFile(qx211, path), 1);
  const std::string text = ReadText(BesideProgram(path));
  EXPECT_EQ(path, GetModuleDirectory() + L"/Temp_FWParam.csv");
  EXPECT_TRUE(text.starts_with(CrLf("INDEX,NAME,VALUE(Dec)\n0,SSDTotalChannel,0\n1,CEInChannel,1\n")));
  EXPECT_NE(text.find(CrLf("6,LogTotBlcks,10\n")), std::string::npos);
  // Index 66 is the last of the 67 values the drive supplies. Rows 67 to 71 follow with the value
  // 0, and the End row closes the table under the next free index, 72.
  EXPECT_TRUE(
      text.ends_with(CrLf("66,logBlkFirstUserTlcBlk,6\n67,slcBufferLogPageNum,0\n68,dumpFileCount,0\n"
                          "69,slcErasableBlocks,0\n70,tlcErasableBlocks,0\n71,lbaErasableBlocks,0\n"
                          "72,End,0\n")));
}

TEST_F(VarnexDiagnostics, TheDeviceInformationNeverWritesTheSecurityPassword) {
  // Without this call the disk object would still hold code 1 from Address, and row 4 would not
  // name the customer of the drive's own code 2.
  qx211.UpdateCustomerCode();
  std::wstring path;
  ASSERT_EQ(diagnostics::GetFWDeviceInfoAsCSVFile(qx211, path), 1);
  std::string text = ReadText(BesideProgram(path));
  EXPECT_TRUE(text.starts_with(CrLf("INDEX,NAME,VALUE(Dec)\n0,FW_Revision[8],\"N1550X07\"\n1,NANDID,0\n")));
  EXPECT_NE(text.find(CrLf("4,VU_OEM_CUSTOMER,KESTO\n")), std::string::npos);
  // The row keeps its index and name but has nothing after the comma. Matching from the line break
  // before it to the whole of row 46 proves that the value is empty.
  EXPECT_NE(text.find(CrLf("\n45,SECURITY_SET_PASSWD[32],\n46,Nand_IO_Strength,0\n")), std::string::npos);
  // Searching the whole text also catches the password in any other row.
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_TRUE(text.ends_with(CrLf("53,writeProtect,0\n54,End,0\n")));

  // The QX301 table is longer, with End at 62 instead of 54, so its rows are checked separately
  // against the same vendor data.
  ASSERT_EQ(diagnostics::GetFWDeviceInfoAsCSVFile(qx301, path), 1);
  text = ReadText(path);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_TRUE(text.ends_with(CrLf("60,model_name[8],\"\"\n61,secure_boot,0\n62,End,0\n")));
}

TEST_F(VarnexDiagnostics, ABackupRestoredOntoTheDriveBringsBackItsIdentityAndEraseCounts) {
  std::wstring backup;
  ASSERT_EQ(diagnostics::BackupDiskInfo(qx211, backup), 1);
  EXPECT_EQ(backup, GetModuleDirectory() + L"/0_Backup.csv");
  // The backup puts the model and serial number in quotes. The restore has to take them off again,
  // since the drive is compared below with the bare text.
  EXPECT_TRUE(
      ReadText(BesideProgram(backup))
          .starts_with(CrLf("PhyDiskNum,0\nModelName,\"Varnex QX211 SATA 512GB\"\nSerialNumber,\"VX2110000001\"\n"
                            "EraseCounts,10\nEC,0,5\nEC,1,7\n")));

  // The identity and the counts are changed first; otherwise the checks after the restore would
  // hold even if it wrote nothing.
  ASSERT_EQ(qx211.ChangeSerialNumber(L"OTHER"), 1);
  ASSERT_EQ(qx211.ChangeModelNumber(L"Another Model"), 1);
  // There must be ten values, one for each block of the drive, or SetPECounts refuses them.
  const std::array<std::uint32_t, 10> worn {900, 900, 900, 900, 900, 900, 900, 900, 900, 900};
  ASSERT_EQ(qx211.SetPECounts(worn), 1);

  ASSERT_EQ(diagnostics::RestoreDiskInfo(qx211, backup), 1);
  EXPECT_EQ(Drive(0).serial(), "VX2110000001");
  EXPECT_EQ(Drive(0).model(), "Varnex QX211 SATA 512GB");
  EXPECT_EQ(Drive(0).vendor().settings().eraseCounts,
            (std::vector<std::uint32_t> {5, 7, 20, 22, 30, 34, 40, 41, 42, 47}));
}

TEST_F(VarnexDiagnostics, RestoreWritesAWholeBackupOrNothing) {
  // One backup file with the result, drive state and log lines it must lead to. All cases run on
  // the same drive, one after the other.
  struct Case {
    const char* name;
    std::string file;
    std::int32_t result;
    std::vector<std::uint32_t> counts;  // the drive's erase counts afterwards
    std::string serial;                 // the drive's serial number afterwards
    std::vector<std::string> log;       // the restore's own lines
  };
  // Holds for every refused case because the one case that succeeds stands last. A successful case
  // placed earlier would change the counts and the serial number that the later ones expect.
  const std::vector<std::uint32_t> unchanged {5, 7, 20, 22, 30, 34, 40, 41, 42, 47};
  std::string tenCounts = "EraseCounts,10\n";
  // Gives block i the count 61 + i, so 61 to 70, none of which the drive holds beforehand.
  for (int i = 0; i < 10; ++i) tenCounts += "EC," + std::to_string(i) + "," + std::to_string(61 + i) + "\n";
  const std::string refused = "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" +
                              platform::WideToUtf8(Out("backup.csv")) + ") refused, nothing was written: ";
  // The first three files are malformed, and the message gives the line where reading stopped with
  // its text. The fourth is complete but has an empty serial number. The fifth is sound in itself,
  // two counts announced and two given, but the drive has ten blocks, so it fails only at the
  // erase counts; these are written first, which leaves the serial number and model as they were.
  // The last shows that the order of the kinds does not matter.
  const std::vector<Case> cases {
      {"no erase counts",
       "PhyDiskNum,0\nmodelname,Model A\nSERIALNUMBER,SER A\n",
       0,
       unchanged,
       "VX2110000001",
       {refused +
        "line 3: the file ends here, without the EraseCounts line that every backup holds (SERIALNUMBER,SER A)"}},
      {"fewer EC lines than counted",
       "PhyDiskNum,0\nModelName,Model B\nSerialNumber,SER B\nEraseCounts,3\nEC,0,1\nEC,1,2\n",
       0,
       unchanged,
       "VX2110000001",
       {refused + "line 6: the file ends after 2 of the 3 erase counts it announces (EC,1,2)"}},
      {"a line that is no EC line",
       "PhyDiskNum,0\nModelName,Model C\nSerialNumber,SER C\nEraseCounts,2\nEC,0,1\nXX,1,2\n",
       0,
       unchanged,
       "VX2110000001",
       {"[ERROR][CDiskSataVarnexBase::RestoreDiskInfo-2269]Item type error(XX,1,2)",
        refused + "line 6: a line that is no erase count inside the erase counts (XX,1,2)"}},
      {"an empty serial number",
       "PhyDiskNum,0\nModelName,Model E\nSerialNumber,\n" + tenCounts,
       0,
       unchanged,
       "VX2110000001",
       {"[ERROR][CDiskSataVarnexBase::RestoreDiskInfo-2303] Backupped serial number is empty!!! "}},
      {"fewer counts than the drive has blocks",
       "PhyDiskNum,0\nModelName,Model F\nSerialNumber,SER F\nEraseCounts,2\nEC,0,1\nEC,1,2\n",
       0,
       unchanged,
       "VX2110000001",
       {"[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] The restore stopped at the erase counts; the drive holds what "
        "it "
        "held before: the erase counts it had (as before), serial number \"VX2110000001\" (as before), model name "
        "\"Varnex QX211 SATA 512GB\" (as before)"}},
      {"the kinds in another order",
       tenCounts + "ModelName,Model D\nSerialNumber,SER D\nPhyDiskNum,0\n",
       1,
       {61, 62, 63, 64, 65, 66, 67, 68, 69, 70},
       "SER D",
       {"[INFO][CDiskSataVarnexBase::RestoreDiskInfo] The drive took the erase counts of the backup (10 blocks)",
        "[INFO][CDiskSataVarnexBase::RestoreDiskInfo] The drive took the backup: 10 erase counts, serial number (SER "
        "D), "
        "model name (Model D)"}},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the restore reads it. Each case overwrites the file of the one before.
    std::ofstream(folder / "backup.csv", std::ios::binary) << c.file;
    // A log for each case keeps the lines of earlier cases out of the comparison.
    testing::TestLogFile caseLog;
    EXPECT_EQ(diagnostics::RestoreDiskInfo(qx211, Out("backup.csv")), c.result) << c.name;
    EXPECT_EQ(Drive(0).vendor().settings().eraseCounts, c.counts) << c.name;
    EXPECT_EQ(Drive(0).serial(), c.serial) << c.name;
    std::vector<std::string> own;
    for (const std::string& message : caseLog.Messages()) {
      // Lines from other methods called during the restore are left out, so the comparison covers
      // the restore's own messages and their order.
      if (message.find("RestoreDiskInfo") != std::string::npos) own.push_back(message);
    }
    EXPECT_EQ(own, c.log) << c.name;
  }
  EXPECT_EQ(Drive(0).model(), "Model D");
}

TEST_F(VarnexDiagnostics, EraseCountsAreWrittenOnlyAsManyAsTheDriveHasBlocks) {
  const std::vector<std::uint32_t> before = Drive(0).vendor().settings().eraseCounts;
  // One count too few and one too many for the ten blocks. The value 1 occurs nowhere among the
  // drive's counts, so even a partial write would show.
  const std::vector<std::vector<std::uint32_t>> wrong {std::vector<std::uint32_t>(9, 1),
                                                       std::vector<std::uint32_t>(11, 1)};
  for (const auto& counts : wrong) {
    testing::TestLogFile caseLog;
    EXPECT_EQ(qx211.SetPECounts(counts), 0);
    EXPECT_EQ(caseLog.Messages().at(0),
              "[ERROR][CDiskSataVarnexBase::SetPECounts-411] Check Erasecount(" + std::to_string(counts.size()) + ")");
  }
  EXPECT_EQ(Drive(0).vendor().settings().eraseCounts, before);
  EXPECT_FALSE(Drive(0).vendor().eraseCountsChanged());
}

TEST_F(VarnexDiagnostics, ARestoreTheDriveRefusesFailsAndAMissingBackupIsLogged) {
  // The drive refuses vendor mode: its erase counts cannot be read first, so nothing is written.
  std::ofstream(folder / "backup.csv", std::ios::binary)
      << "PhyDiskNum,2\nModelName,M\nSerialNumber,S\nEraseCounts,1\nEC,0,1\n";
  // The backup is well formed, with one count announced and one given, so the refusal comes from
  // the drive and not from the file.
  EXPECT_EQ(diagnostics::RestoreDiskInfo(wrongKey, Out("backup.csv")), 0);
  EXPECT_EQ(log.Messages().back(),
            "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Reading the drive's erase counts "
            "failed: nothing was written, since nothing could be put back");
  EXPECT_EQ(Drive(2).serial(), "VX2110000002");
  // This uses the drive that does answer, which leaves the missing file as the only cause of
  // failure.
  EXPECT_EQ(diagnostics::RestoreDiskInfo(qx211, Out("missing.csv")), 0);
  EXPECT_EQ(log.Messages().back(), "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo-2211]File(" +
                                       platform::WideToUtf8(Out("missing.csv")) + ") opening failed!!!");
}

TEST_F(VarnexDiagnostics, TheUartLogKeepsTheNonZeroBytesOfEachPageAndReportsProgress) {
  std::vector<std::pair<int, int>> progress;
  // The lambda captures nothing; the vector reaches it through the context pointer, so the pointer
  // passed to GetUARTLog must be of exactly this type.
  const ProgressFunction record = [](void* context, std::int32_t total, std::int32_t done) {
    static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(total, done);
  };
  ASSERT_EQ(diagnostics::GetUARTLog(qx301, Out("uart.txt"), 0, 2, record, &progress), 1);
  // The text is compared without CrLf: the pages keep their bare LF. The empty middle page adds
  // nothing.
  EXPECT_EQ(ReadText(Out("uart.txt")), "boot ok\nnand ready\n");
  // The last page number is inclusive, so 0 to 2 reads three pages and the count climbs to 3
  // against a total of 2. One closing call then reports the total as done.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>> {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 2}}));
}

TEST_F(VarnexDiagnostics, TheVthDistributionHasAColumnPerWordLineAndARowPerReadStep) {
  VthRequest request;
  request.Channel = 1;
  // CE and LUN are left at their defaults, which appear as 0 in the file name and in the rows.
  request.FirstBlock = request.LastBlock = 12;
  request.FirstWordLine = 4;
  request.LastWordLine = 6;
  request.CellMode = 2;
  ASSERT_EQ(diagnostics::GetVthInfo(qx301, request, nullptr, nullptr), 1);
  const std::string text = ReadText(BesideProgram(request.ResultFilePath));
  // Only the part of the name that follows from the request is compared; what comes after the last
  // underscore is left open.
  EXPECT_NE(request.ResultFilePath.find(L"/Dist_CH1_CE0_LUN0_BLK12_WL4-6_"), std::wstring::npos);
  // Steps 0, 3, 6 (the drive reports 6 steps), 10 mV apart.
  EXPECT_EQ(text, CrLf("CH,CE,LUN,Block,Vt[V],Bias,L-WL001_S0,L-WL001_S1,L-WL001_S2\n"
                       "1, 0,  0,   12,0,0,960,20,50\n"
                       "1, 0,  0,   12,30,3,320,350,380\n"
                       "1, 0,  0,   12,60,6,650,680,710\n"));

  // Nothing but the mode changes from the request that just succeeded, so the refusal is due to
  // the mode alone.
  request.CellMode = 1;
  EXPECT_EQ(diagnostics::GetVthInfo(qx301, request, nullptr, nullptr), 0);
  EXPECT_EQ(log.Messages().back(), "[ERROR] QX301 doesn't support the MLC mode");
}

// A QX301 whose UART page read or Vth cell-count read is refused: the export fails and no
// file is left under its name, neither an empty one nor the start of one.
TEST(Qx301ExportsRefused, ARefusedReadLeavesNoFile) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "varnex-refused-qx301-exports";
  std::filesystem::create_directories(folder);
  testing::TestLogFile log;
  // E0E1h reads a UART page, E0A2h the cell counts of a Vth step.
  testing::SimMachineFixture fixture(R"({"drives": [{"number": 0, "model": "Varnex QX301 SATA 512GB",
    "serial": "VX3010000001", "firmware": "N1550X07", "vendor": {"uart_pages": ["boot ok\n"], "abort": [57569, 57506]}}]})");
  // In the machine above, 57569 is E0E1h and 57506 is E0A2h, so both reads are aborted. Page 0
  // does have text, so a lack of data is not what makes the UART export fail.
  CDiskSataVarnexQX301 qx301;
  qx301.PhysicalDriveNo = 0;
  qx301.Transport = TRANSPORT_ATA_PT;
  const std::wstring uart = (folder / "uart.txt").wstring();
  EXPECT_EQ(diagnostics::GetUARTLog(qx301, uart, 0, 1, nullptr, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(uart));

  VthRequest request;
  request.FirstBlock = request.LastBlock = 12;
  request.LastWordLine = 3;
  request.CellMode = 2;
  EXPECT_EQ(diagnostics::GetVthInfo(qx301, request, nullptr, nullptr), 0);
  // The path must be filled in even on failure. With an empty path the next check would pass
  // without proving anything.
  EXPECT_FALSE(request.ResultFilePath.empty());
  EXPECT_FALSE(std::filesystem::exists(request.ResultFilePath));
  // The checks above are all EXPECTs, so this line is reached and the folder removed even when one
  // of them fails.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace flox
