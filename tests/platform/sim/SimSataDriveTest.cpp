// The simulated drive as the ATA pass-through route reaches it: identity, SMART pages, the
// PPID log, and the commands it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::sim::AtaRoute;

// Each test sends an AtaCall through SendAta to one of two drives and checks the returned status
// and error registers, the data left in the call, or the state of the simulated drive. Drive 0 is
// fully configured and supplies the expected pages; drive 1 carries patches to its IDENTIFY page
// and planted aborts. A command the drive rejects still gives a successful call, so status 0x50 or
// 0x51 decides, not io.ok. Pages are compared as raw bytes, because word order, position and
// checksum are what a reader depends on.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "VX2110000001", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3,
     "smart": {"revision": 16, "attributes": [
       {"id": 1, "flags": 50, "current": 100, "worst": 99, "raw": 1, "threshold": 6},
       {"id": 0},
       {"id": 9, "flags": 18, "raw": 1099511627776}]},
     "ppid_text": "KR0PN1234567890ABCDEA00 "},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000002", "firmware": "N1550X07",
     "identify": {"patches": [{"offset": 20, "hex": "00"}, {"offset": 206, "hex": "0100"}]},
     "faults": {"abort": ["0xB0:0xD1", "0x3F"]}}
  ]
})";

std::string AtaText(const std::vector<std::uint8_t>& page, std::size_t offset, std::size_t length) {
  std::string text;
  // i ^ 1 swaps neighbours: character 0 comes from byte 1 and character 1 from byte 0. The length
  // must be even, or the last character would come from beyond the field.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(page[offset + (i ^ 1)]);
  return text;
}

// Adds up as unsigned and keeps the low eight bits. A page with a valid checksum byte sums to 0
// modulo 256.
std::uint8_t ByteSum(const std::vector<std::uint8_t>& page) {
  return static_cast<std::uint8_t>(std::accumulate(page.begin(), page.end(), 0u));
}

class SimSataDriveTest : public ::testing::Test {
 protected:
  SimMachineFixture fixture_ {kMachine};
  OpenDevice drive0_ {fixture_.storage(), L"\\\\.\\PhysicalDrive0"};
  OpenDevice drive1_ {fixture_.storage(), L"\\\\.\\PhysicalDrive1"};
};

TEST_F(SimSataDriveTest, IdentifyReportsTheConfiguredIdentityInAtaStringOrder) {
  AtaCall call = IdentifyCall();
  const AtaAnswer answer = SendAta(fixture_.storage(), drive0_.get(), call);
  ASSERT_TRUE(answer.io.ok);
  EXPECT_EQ(answer.status, 0x50);

  const std::vector<std::uint8_t> firmware(call.data.begin() + 46, call.data.begin() + 54);
  // Spelled out in raw bytes, so that the swap is checked without the help of AtaText: "N1550X07"
  // becomes 1N 55 X0 70.
  EXPECT_EQ(firmware, (std::vector<std::uint8_t> {'1', 'N', '5', '5', 'X', '0', '7', '0'}));
  EXPECT_EQ(AtaText(call.data, 20, 20), "VX2110000001        ");
  EXPECT_EQ(AtaText(call.data, 54, 40), "Varnex QX211 SATA 256GB                 ");
  EXPECT_EQ(call.data[2 * 168], 3);  // nominal form factor
  // Reads the low 32 bits of the 48-bit sector count from word 100, low byte first. The top byte
  // is widened before the shift, so it cannot reach the sign bit of an int.
  const std::uint64_t sectors48 =
      call.data[200] | (call.data[201] << 8) | (call.data[202] << 16) | (std::uint64_t {call.data[203]} << 24);
  EXPECT_EQ(sectors48, 500118192u);
  // Words 60 and 61 hold the 28-bit sector count, which stops at 0x0FFFFFFF = 268,435,455 because
  // the drive has more sectors than that.
  EXPECT_EQ(call.data[120] | (call.data[121] << 8) | (call.data[122] << 16) | (call.data[123] << 24), 0x0FFFFFFF);
  // 0xA5 marks the page as carrying a checksum in its last byte, which brings the sum of the 512
  // bytes to 0.
  EXPECT_EQ(call.data[510], 0xA5);
  EXPECT_EQ(ByteSum(call.data), 0);
}

TEST_F(SimSataDriveTest, APatchZeroesTheFirstSerialByteAndTheChecksumStillAddsUp) {
  AtaCall call = IdentifyCall();
  ASSERT_EQ(SendAta(fixture_.storage(), drive1_.get(), call).status, 0x50);
  // Byte 20 is the low byte of the first serial word, so the patch removes the 'X' while the 'V'
  // in byte 21 stays. The sum of 0 shows that the checksum takes the patch into account.
  EXPECT_EQ(call.data[20], 0);
  EXPECT_EQ(call.data[21], 'V');
  EXPECT_EQ(ByteSum(call.data), 0);
}

TEST_F(SimSataDriveTest, TheReservedWord103IsNoPartOfTheSectorCount) {
  // The patch at byte 206 puts a 1 into word 103. Counted as the top word of the sector count it
  // would add 2^48, but the result stays 0.
  EXPECT_EQ(fixture_.machine().Drive(1)->sectors(), 0u);
}

TEST_F(SimSataDriveTest, SmartPagesHoldTheAttributesByPositionWithThresholdsAndChecksums) {
  AtaCall data = SmartCall(0xD0);
  AtaCall thresholds = SmartCall(0xD1);
  ASSERT_EQ(SendAta(fixture_.storage(), drive0_.get(), data).status, 0x50);
  ASSERT_EQ(SendAta(fixture_.storage(), drive0_.get(), thresholds).status, 0x50);

  const std::vector<std::uint8_t> head(data.data.begin(), data.data.begin() + 38);
  // Two revision bytes, then twelve bytes for each position. The entry with id 0 keeps its place,
  // so attribute 9 starts at 2 + 2 * 12 = 26. Current and worst default to 100. The raw value
  // starts at byte 5 of an entry, low byte first, so 2^40 sets byte 10.
  EXPECT_EQ(head, (std::vector<std::uint8_t> {0x10, 0x00,                                       // revision
                                              1,    50,   0, 100, 99,  1, 0, 0, 0, 0, 0, 0,     // position 0
                                              0,    0,    0, 100, 100, 0, 0, 0, 0, 0, 0, 0,     // position 1, id 0
                                              9,    18,   0, 100, 100, 0, 0, 0, 0, 0, 1, 0}));  // raw 2^40
  EXPECT_EQ(ByteSum(data.data), 0);
  EXPECT_EQ(thresholds.data[2], 1);
  EXPECT_EQ(thresholds.data[3], 6);
  // The threshold page uses the same positions as the data page, so attribute 9 is at byte 26 here
  // too, past the unused entry.
  EXPECT_EQ(thresholds.data[26], 9);
  EXPECT_EQ(ByteSum(thresholds.data), 0);
}

TEST_F(SimSataDriveTest, ThePpidLogHoldsTheConfiguredTextByteSwappedAndKeepsWhatIsWritten) {
  AtaCall read = ReadLogCall();
  ASSERT_EQ(SendAta(fixture_.storage(), drive0_.get(), read).status, 0x50);
  // The configured text with each pair swapped: "KR" is stored as "RK" and the closing "0 " as "
  // 0". The rest of the sector is zero.
  EXPECT_EQ(std::string(read.data.begin(), read.data.begin() + 24), "RKP01N32547698A0CBED0A 0");
  EXPECT_TRUE(std::all_of(read.data.begin() + 24, read.data.end(), [](std::uint8_t b) { return b == 0; }));

  std::vector<std::uint8_t> page(512, 0);
  const std::string written = "RKP01N32547698A0CBED0A 1";
  std::copy(written.begin(), written.end(), page.begin());
  // Marks the last byte of the sector, far from the text, so the comparison below shows that the
  // whole page is kept and not just the text.
  page[511] = 0x5A;
  AtaCall write = WriteLogCall(page);
  ASSERT_EQ(SendAta(fixture_.storage(), drive0_.get(), write).status, 0x50);

  AtaCall again = ReadLogCall();
  ASSERT_EQ(SendAta(fixture_.storage(), drive0_.get(), again).status, 0x50);
  EXPECT_EQ(again.data, page);
  platform::sim::SectorPage stored {};
  std::copy(page.begin(), page.end(), stored.begin());
  EXPECT_EQ(*fixture_.machine().Drive(0)->ppidPage(), stored);
}

TEST_F(SimSataDriveTest, UnsupportedCommandsAndAMissingLogAreAbortedWithErrAndAbrt) {
  struct Case {
    const char* what;
    // A reference, so the cases share the handles of the fixture.
    OpenDevice& drive;
    AtaCall call;
  };
  AtaCall smartWithoutSignature = SmartCall(0xD0);
  // SMART commands carry a signature in the LBA mid and high registers. Clearing one half is
  // enough to have the command aborted.
  smartWithoutSignature.lbaMid = 0;
  AtaCall identifyWithoutData = IdentifyCall();
  // Neither data direction flag (0x02 in, 0x04 out) is set, so IDENTIFY has no way to return its
  // page.
  identifyWithoutData.ataFlags = 0x20;
  identifyWithoutData.data.clear();
  AtaCall shortIdentify = IdentifyCall();
  shortIdentify.data.resize(256);
  std::vector<Case> cases = {
      {"SET FEATURES", drive0_, {0xEF, 0x02, 0, 0, 0, 0, 0x20, {}}},
      {"SMART RETURN STATUS", drive0_, SmartCall(0xDA)},
      {"SMART without its signature", drive0_, smartWithoutSignature},
      {"READ LOG EXT of the log directory", drive0_, ReadLogCall(0x00)},
      {"READ LOG EXT of log 0x9A on a drive without it", drive1_, ReadLogCall()},
      {"DOWNLOAD MICROCODE subcommand 07h", drive0_, {0x92, 0x07, 1, 0, 0, 0, 0x04, std::vector<std::uint8_t>(512)}},
      {"IDENTIFY without a data phase", drive0_, identifyWithoutData},
      {"IDENTIFY into a buffer of half a sector", drive0_, shortIdentify},
      {"SMART READ THRESHOLDS on a drive told to abort it", drive1_, SmartCall(0xD1)},
      {"WRITE LOG EXT on a drive told to abort it", drive1_, WriteLogCall(std::vector<std::uint8_t>(512))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AtaAnswer answer = SendAta(fixture_.storage(), c.drive.get(), c.call);
    // The call has to succeed even though the command fails, because the refusal is carried in the
    // returned registers: ERR in status 0x51 and ABRT in error 0x04.
    ASSERT_TRUE(answer.io.ok);
    EXPECT_EQ(answer.status, 0x51);
    EXPECT_EQ(answer.error, 0x04);
  }
  // "0xB0:0xD1" names a command and its subcommand, so 0xD0 still completes on the same drive.
  AtaCall data = SmartCall(0xD0);
  EXPECT_EQ(SendAta(fixture_.storage(), drive1_.get(), data).status, 0x50) << "only the named subcommand aborts";
}

TEST_F(SimSataDriveTest, TheDriveKeepsATraceOfTheCommandsItReceived) {
  AtaCall identify = IdentifyCall();
  AtaCall standby = StandbyCall();
  SendAta(fixture_.storage(), drive0_.get(), identify);
  SendAta(fixture_.storage(), drive0_.get(), standby);
  // Taken after two commands, oldest first. The entries are checked before the third command is
  // sent, which would add to the trace.
  const auto& trace = fixture_.machine().Drive(0)->trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].route, AtaRoute::AtaPassThrough);
  EXPECT_EQ(trace[0].registers.command, 0xEC);
  EXPECT_EQ(trace[0].registers.count, 1);
  EXPECT_EQ(trace[0].registers.device, 0x40);
  EXPECT_EQ(trace[0].dataLength, 512u);
  EXPECT_EQ(trace[1].registers.command, 0xE0);
  // STANDBY moves no data, so its recorded length is 0, against the one sector of IDENTIFY.
  EXPECT_EQ(trace[1].dataLength, 0u);
  EXPECT_TRUE(fixture_.machine().Drive(0)->inStandby());

  SendAta(fixture_.storage(), drive0_.get(), identify);
  EXPECT_FALSE(fixture_.machine().Drive(0)->inStandby()) << "any command wakes the drive";
}

}  // namespace
}  // namespace flox::testing
