// The change history: a record survives its line, whatever a drive reports, and the file
// keeps every whole record when a writer was stopped in the middle of its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/ChangeHistory.h"
#include "app/ChangeHistoryFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

// Neighbouring fields of the same kind get different values, such as the revisions ending in 07
// and 08, so that a lost or swapped field breaks the comparison after the round trip.
ChangeRecord FullRecord() {
  ChangeRecord record;
  record.time = "2026-12-18T05:01:02+01:00";
  record.host = "build-17";
  record.program = "flox";
  record.version = "V1.0.4";
  record.command = "update";
  record.driveNumber = 3;
  record.bus = "csmi";
  record.model = "Varnex QX211 SATA 512GB";
  record.serial = "VX2110000101";
  record.wwn = "5000c500a1b2c3d4";
  record.revisionBefore = "N1550X07";
  record.targetRevision = "N1550X08";
  record.imageSha256 = std::string(64, 'a');
  record.imageLength = 1458688;
  record.outcome = ChangeOutcome::Failure;
  record.stage = "download";
  record.reason = "segment 3 was refused";
  record.newRevisionRunning = false;
  record.powerCycles = 4;
  // A reader that took this number through a double would give back 18446744073709551616, one too
  // many.
  record.powerOnHours = 18446744073709551615ull;  // the whole range of a counter
  // An empty attribute list here and a filled one below cover both shapes of a snapshot.
  record.healthBefore = HealthSnapshot {"Healthy Drive", {}};
  record.healthAfter = HealthSnapshot {"Need to Replace", {{5, 9, 10}, {177, 1, 5}}};
  record.changedAttributes = {{12, 4, 5}, {241, 1000, 1038}};
  return record;
}

// Only what every record has; everything optional left out.
ChangeRecord SparseRecord() {
  ChangeRecord record;
  record.time = "2026-12-18T05:01:02+01:00";
  record.program = "flox-service";
  record.command = "set-serial";
  record.outcome = ChangeOutcome::WaitingForPowerCycle;
  return record;
}

TEST(ChangeHistory, ARecordComesBackFromItsOneLineAsItWent) {
  for (const ChangeRecord& record : {FullRecord(), SparseRecord()}) {
    const std::string line = ChangeRecordLine(record);
    // The file holds one record per line, so a raw newline inside a record would split it in two.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    std::string problem;
    const std::optional<ChangeRecord> back = ParseChangeRecordLine(line, problem);
    // Has to stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(back) << problem << "\n" << line;
    EXPECT_EQ(*back, record) << line;
  }
}

TEST(ChangeHistory, HostileDriveTextStaysOneLineOfValidJson) {
  ChangeRecord record = FullRecord();
  // The quote, backslash and newline try to end the string early and slip in an outcome of
  // success; the record's real outcome is Failure.
  record.model = "Varnex \"QX211\"\\\n{\"outcome\": \"success\"}";
  record.serial = std::string("SN\x01\x1b[2J\r\x7f", 9);
  record.reason = "\xff\xfe bad \xc3";  // not UTF-8, and a sequence cut off at the end
  const std::string line = ChangeRecordLine(record);
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there and fail
  // the check although it is no control byte. The 0x7f in the serial is above 0x20 and may stay as
  // it is.
  for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "a raw control byte in " << line;

  std::string problem;
  const std::optional<ChangeRecord> back = ParseChangeRecordLine(line, problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(back->model, record.model) << "quotes and newlines are escaped, not lost";
  EXPECT_EQ(back->serial, record.serial);
  // Unlike model and serial, this text does not come back as it went: 0xff, 0xfe and the lone 0xc3
  // each turn into the three bytes of U+FFFD, so 8 bytes become 14.
  EXPECT_EQ(back->reason, "\xEF\xBF\xBD\xEF\xBF\xBD bad \xEF\xBF\xBD") << "invalid bytes become U+FFFD";
  EXPECT_EQ(back->outcome, ChangeOutcome::Failure) << "drive text cannot add fields";
}

TEST(ChangeHistory, LinesThatAreNotRecordsAreRefusedWithTheReason) {
  const std::string good = ChangeRecordLine(SparseRecord());
  struct Case {
    std::string line;
    std::string reason;
  };
  // The last two cases change one value of a good line. The lengths 23 and 19 cover exactly the
  // text searched for, and replace throws if the writer no longer produces that text, for example
  // with a space after the colon.
  const Case cases[] = {
      {"[1, 2]", "is not a JSON object"},
      {"{\"format\": 2}", "format: this program reads records of format 1"},
      {std::string(good).replace(good.find("waiting_for_power_cycle"), 23, "maybe"), "\"maybe\" is not one"},
      {std::string(good).replace(good.find("\"power_cycles\":null"), 19, "\"power_cycles\":-1"),
       "power_cycles: must be an unsigned integer"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(ParseChangeRecordLine(c.line, problem)) << c.line;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
  }
}

// Each test gets a directory of its own with a random name, removed afterwards. The history file
// itself is not created, so a test starts without one.
class ChangeHistoryFile : public ::testing::Test {
 protected:
  ChangeHistoryFile() { std::filesystem::create_directories(directory_); }
  ~ChangeHistoryFile() override { std::filesystem::remove_all(directory_); }

  std::wstring Path() const { return (directory_ / "history.jsonl").wstring(); }
  // Writes the bytes as they are, with no newline added. A failed ASSERT leaves only this helper,
  // not the calling test.
  void AppendRaw(const std::string& bytes) const { ASSERT_TRUE(platform::AppendToSharedFile(Path(), bytes)); }

  std::filesystem::path directory_ =
      std::filesystem::temp_directory_path() / ("flox-history-" + std::to_string(std::random_device()()));
};

TEST_F(ChangeHistoryFile, NoFileIsAnEmptyHistory) {
  const ChangeHistoryRead read = ReadChangeHistory(Path());
  EXPECT_TRUE(read.ok) << platform::WideToUtf8(read.error);
  EXPECT_TRUE(read.records.empty());
}

TEST_F(ChangeHistoryFile, ALineCutOffByAStoppedRunIsSkippedAndTheNextRunAppendsWhole) {
  ASSERT_TRUE(AppendChangeRecord(Path(), FullRecord()));
  ASSERT_TRUE(AppendChangeRecord(Path(), SparseRecord()));
  const std::string line = ChangeRecordLine(FullRecord());
  // Half a line has neither its closing brace nor a newline, and it stands third, after two whole
  // records.
  AppendRaw(line.substr(0, line.size() / 2));  // the run was killed in the middle of its line

  ChangeHistoryRead read = ReadChangeHistory(Path());
  ASSERT_TRUE(read.ok) << platform::WideToUtf8(read.error);
  // A cut-off line costs only itself: the read succeeds, keeps both earlier records and reports
  // the skipped line as a warning.
  EXPECT_EQ(read.records, (std::vector<ChangeRecord> {FullRecord(), SparseRecord()}));
  ASSERT_EQ(read.warnings.size(), 1u);
  EXPECT_NE(platform::WideToUtf8(read.warnings[0]).find("line 3 of"), std::string::npos);

  // The next run's record starts a line of its own; the cut-off one stays skipped.
  ASSERT_TRUE(AppendChangeRecord(Path(), SparseRecord()));
  read = ReadChangeHistory(Path());
  ASSERT_TRUE(read.ok) << platform::WideToUtf8(read.error);
  EXPECT_EQ(read.records, (std::vector<ChangeRecord> {FullRecord(), SparseRecord(), SparseRecord()}));
  // Still one warning: had the new record been joined to the cut-off text, it would be lost as
  // well.
  EXPECT_EQ(read.warnings.size(), 1u);
}

TEST_F(ChangeHistoryFile, ASpoiltLineInTheMiddleFailsTheReadNamingIt) {
  // None of these is a single object broken off partway, which is what the test above allows. They
  // are plain text, a complete object without the needed fields, an empty line, and a complete
  // object with more text behind it.
  for (const std::string spoilt : {"garbage", "{\"format\": 1}", "", "{\"a\": 1}{\"b\""}) {
    std::filesystem::remove(Path());
    ASSERT_TRUE(AppendChangeRecord(Path(), SparseRecord()));
    AppendRaw(spoilt + "\n");
    ASSERT_TRUE(AppendChangeRecord(Path(), SparseRecord()));
    const ChangeHistoryRead read = ReadChangeHistory(Path());
    EXPECT_FALSE(read.ok) << spoilt;
    EXPECT_TRUE(read.records.empty());
    EXPECT_NE(platform::WideToUtf8(read.error).find("line 2 of"), std::string::npos)
        << platform::WideToUtf8(read.error);
  }
}

}  // namespace
}  // namespace flox
