// The CSMI miniport of a simulated RAID adapter port: STP PASSTHRU to a member by SAS
// address, the RAID set description, and the requests it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/WireRequests.h"
#include "platform/wire/Csmi.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::wire::CsmiStpPassThroughBuffer;

// Each test builds a request with StpFrame or PutCsmiHeader, sends it through SendOn to a port
// opened by its Scsi name, and reads the answer out of the same buffer. The answer has layers,
// checked from the outside in: the result of the call, the return code in the CSMI header, the
// connection status, then the status FIS of the drive. Which layer carries a refusal is part of
// what is tested. Two JSON machines feed two fixtures, one with a single set and one with several
// sets and planted faults. Each test gets a fresh machine, so traces and written pages do not
// carry over.
constexpr const char* kMachine = R"({
  "scsi_ports": [
    {"port": 2, "raid_type": 1, "drives": [
      {"sas_address": "5000c500a1b2c3d4", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER0",
       "firmware": "N1550X07", "sectors": 250069680, "ppid_text": "KR0PN1234567890ABCDEA00 "},
      {"sas_address": "5000C500A1B2C3D5", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER1",
       "sectors": 250069680, "faults": {"abort": ["0xB0"]}}]},
    {"port": 3, "csmi": false}
  ]
})";

// Wire order, most significant byte first. The JSON spells member 0 in small letters and member 1
// in capitals, so both spellings have to parse to bytes like these.
const std::uint8_t kMember0[8] = {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
const std::uint8_t kMember1[8] = {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD5};

// Copies the fixed part out rather than casting the pointer, since a byte vector promises no
// alignment for the struct. The frame must be at least as long as the struct.
CsmiStpPassThroughBuffer Head(const std::vector<std::uint8_t>& frame) {
  CsmiStpPassThroughBuffer head {};
  std::memcpy(&head, frame.data(), sizeof head);
  return head;
}

// Reads in host byte order, which matches the little-endian wire fields on Windows machines. The
// caller keeps offset + 4 within the frame.
std::uint32_t Read32(const std::vector<std::uint8_t>& frame, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, frame.data() + offset, 4);
  return value;
}

class CsmiPort : public ::testing::Test {
 protected:
  platform::IoResult Send(std::vector<std::uint8_t>& frame, const OpenDevice& port) {
    return SendOn(fixture_.storage(), frame, port);
  }
  // Must stay declared before port_: members are built in this order and destroyed in reverse, so
  // the handle is opened on a live storage and goes away before it.
  SimMachineFixture fixture_ {kMachine};
  OpenDevice port_ {fixture_.storage(), L"\\\\.\\Scsi2:"};
};

TEST_F(CsmiPort, StpPassThroughReadsIdentifyFromTheMemberWithThatSasAddress) {
  auto frame = StpFrame(kMember0, IdentifyCall(), 0x31);
  ASSERT_TRUE(Send(frame, port_).ok);
  const auto head = Head(frame);
  EXPECT_EQ(head.IoctlHeader.ReturnCode, 0u);
  EXPECT_EQ(head.ConnectionStatus, 0);
  // 0x34 is the type byte of a device-to-host register FIS. Byte 2 is the ATA status, where 0x50
  // means ready with the error bit clear.
  EXPECT_EQ(head.StatusFIS[0], 0x34);
  EXPECT_EQ(head.StatusFIS[2], 0x50);
  // The data starts at byte 164 of the frame, and the serial number at byte 20 of the IDENTIFY
  // page. ATA strings swap the two bytes of each word, so "MEMBER0 " arrives as "EMBMRE 0".
  EXPECT_EQ(std::string(frame.begin() + 164 + 20, frame.begin() + 164 + 28), "EMBMRE 0");
  EXPECT_EQ(fixture_.machine().FindPort(2)->members()[0].drive->trace().back().route, platform::sim::AtaRoute::CsmiStp);
}

TEST_F(CsmiPort, DataOutTravelsBehindTheFrameToTheMember) {
  std::vector<std::uint8_t> page(512, 0);
  page[0] = 'R';
  page[1] = 'K';
  auto write = StpFrame(kMember0, WriteLogCall(page), 0x32);
  ASSERT_TRUE(Send(write, port_).ok);
  EXPECT_EQ(Head(write).StatusFIS[2], 0x50);
  EXPECT_EQ((*fixture_.machine().FindPort(2)->members()[0].drive->ppidPage())[1], 'K');
}

// A missing member is not a failed call: the call succeeds and the header's return code stays 0,
// so a caller that looks only at those two would take the frame for an answer. The exact
// connection status is left open here.
TEST_F(CsmiPort, AnUnknownSasAddressIsRejectedInTheConnectionStatus) {
  const std::uint8_t nobody[8] = {0x50, 0, 0, 0, 0, 0, 0, 1};
  auto frame = StpFrame(nobody, IdentifyCall(), 0x31);
  ASSERT_TRUE(Send(frame, port_).ok);
  EXPECT_EQ(Head(frame).IoctlHeader.ReturnCode, 0u);
  EXPECT_NE(Head(frame).ConnectionStatus, 0);
}

// The abort fault of member 1 names only command 0xB0, without a subcommand, and so catches SMART
// 0xD0. 0x51 is 0x50 plus the ERR bit, and 0x04 in the error byte is ABRT.
TEST_F(CsmiPort, ACommandTheMemberAbortsShowsErrInTheStatusFis) {
  auto frame = StpFrame(kMember1, SmartCall(0xD0), 0x31);
  ASSERT_TRUE(Send(frame, port_).ok);
  EXPECT_EQ(Head(frame).StatusFIS[2], 0x51);
  EXPECT_EQ(Head(frame).StatusFIS[3], 0x04);
}

TEST_F(CsmiPort, RaidInfoAndRaidConfigDescribeOneSetOfThePortsMembers) {
  // 128 bytes are the 28-byte CSMI header and 100 bytes of body. The set count follows the header
  // directly, at byte 28.
  std::vector<std::uint8_t> info(128, 0);
  PutCsmiHeader(info, "CSMIARY\0", 10);
  ASSERT_TRUE(Send(info, port_).ok);
  EXPECT_EQ(Read32(info, 28), 1u) << "RAID sets";
  EXPECT_EQ(Read32(info, 32), 2u) << "drives per set";

  // One set times two drives times 136 bytes a drive record, plus 200, gives 472 bytes.
  std::vector<std::uint8_t> config(1 * 2 * 136 + 200, 0);
  PutCsmiHeader(config, "CSMIARY\0", 11);
  ASSERT_TRUE(Send(config, port_).ok);
  EXPECT_EQ(Read32(config, 20), 0u);
  EXPECT_EQ(config[40], 1) << "RAID type";
  EXPECT_EQ(config[43], 2) << "drive count";
  // Drive records start at byte 64 with the model, whose 23 characters end before byte 87.
  EXPECT_EQ(std::string(config.begin() + 64, config.begin() + 87), "Varnex QX211 SATA 128GB");
  // The second record starts 136 bytes after the first. The SAS address follows model (40),
  // firmware (8) and serial (40), hence 88 bytes into the record.
  EXPECT_TRUE(std::equal(std::begin(kMember1), std::end(kMember1), config.begin() + 64 + 136 + 88));
}

// Bytes in wire order, put together from the pieces a reader of the record would name.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::vector<std::uint8_t>> pieces) {
  std::vector<std::uint8_t> bytes;
  for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}
// The braces pick the iterator-pair constructor, because iterators do not convert to bytes.
// Callers with an embedded NUL pass a length of 8, since a plain literal would end at the NUL and
// lose the eighth byte.
std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }
// A text field: the text, then blanks up to the field's width.
std::vector<std::uint8_t> Blanked(std::string_view text, std::size_t width) {
  // The text must not be longer than the width: the copy goes by the length of the text, not by
  // that of the field.
  std::vector<std::uint8_t> field(width, ' ');
  std::copy(text.begin(), text.end(), field.begin());
  return field;
}
std::vector<std::uint8_t> Zeros(std::size_t count) { return std::vector<std::uint8_t>(count, 0); }

TEST_F(CsmiPort, RaidInfoAndRaidConfigComeBackByteForByteInTheCsmiLayout) {
  std::vector<std::uint8_t> info(sizeof(platform::wire::CsmiRaidInfoBuffer), 0);
  PutCsmiHeader(info, "CSMIARY\0", platform::wire::kCsmiControlCodeGetRaidInfo);
  ASSERT_TRUE(Send(info, port_).ok);
  // Comparing the whole buffer also pins the bytes no field claims, so a stray write into the
  // reserved 92 bytes fails the test. The pieces add up to 28 + 8 + 92 = 128.
  EXPECT_EQ(info, Bytes({{0x1C, 0, 0, 0},  // header length
                         Text(std::string_view("CSMIARY\0", 8)),
                         {0x0A, 0, 0, 0},  // timeout
                         {0x0A, 0, 0, 0},  // GET RAID INFO
                         {0, 0, 0, 0},     // return code: success
                         {0x64, 0, 0, 0},  // 100 bytes follow
                         {0x01, 0, 0, 0},  // one RAID set
                         {0x02, 0, 0, 0},  // at most two drives in it
                         Zeros(92)}));

  std::vector<std::uint8_t> config(platform::wire::CsmiRaidConfigBufferSize(1 * 2), 0);
  PutCsmiHeader(config, "CSMIARY\0", platform::wire::kCsmiControlCodeGetRaidConfig);
  ASSERT_TRUE(Send(config, port_).ok);
  ASSERT_EQ(config.size(), 472u);
  // The length field is 472 - 28 = 444, or 0x1BC. The capacity is rounded down: 250,069,680
  // sectors / 2048 is a little over 122,104. The fields before the first record take 64 bytes and
  // two records take 272, which leaves 136 bytes that must stay zero.
  EXPECT_EQ(config, Bytes({{0x1C, 0, 0, 0},
                           Text(std::string_view("CSMIARY\0", 8)),
                           {0x0A, 0, 0, 0},
                           {0x0B, 0, 0, 0},  // GET RAID CONFIG
                           {0, 0, 0, 0},
                           {0xBC, 0x01, 0, 0},        // 444 bytes follow
                           {0, 0, 0, 0},              // set 0
                           {0xF8, 0xDC, 0x01, 0x00},  // 122,104 MiB: 250,069,680 sectors
                           {0x80, 0, 0, 0},           // stripe size
                           {0x01, 0x00, 0x00, 0x02},  // RAID type 1, status, information, 2 drives
                           Zeros(20),
                           // Member 0
                           Blanked("Varnex QX211 SATA 128GB", 40),
                           Blanked("N1550X07", 8),
                           Blanked("MEMBER0", 40),
                           {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD4},
                           Zeros(40),  // LUN, status, usage, reserved
                           // Member 1: no firmware revision given
                           Blanked("Varnex QX211 SATA 128GB", 40),
                           Blanked("", 8),
                           Blanked("MEMBER1", 40),
                           {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD5},
                           Zeros(40),
                           // Room the driver leaves alone
                           Zeros(136)}));
}

TEST_F(CsmiPort, AFisWithoutTheCommandBitRunsNoCommand) {
  auto frame = StpFrame(kMember0, IdentifyCall(), 0x31);
  // Byte 1 of a host-to-device FIS holds the command bit. Without it the FIS does not ask for a
  // command, so the port refuses it in the header's return code, and the empty trace shows that
  // the drive saw nothing.
  frame[offsetof(CsmiStpPassThroughBuffer, CommandFIS) + 1] = 0;
  ASSERT_TRUE(Send(frame, port_).ok);
  EXPECT_EQ(Head(frame).IoctlHeader.ReturnCode, platform::wire::kCsmiStatusInvalidParameter);
  EXPECT_TRUE(fixture_.machine().FindPort(2)->members()[0].drive->trace().empty());
}

TEST_F(CsmiPort, RequestsThePortDoesNotCarryFailAsTheDriverWould) {
  std::vector<std::uint8_t> rst(platform::wire::kCsmiStpFrameOverhead + 4096 + 96, 0);
  // The signature selects the protocol before the control code counts. The buffer is made large
  // enough that its size is no reason for the refusal.
  PutCsmiHeader(rst, "IntelNvm", 0xF0002808);
  const auto notSupported = Send(rst, port_);
  EXPECT_FALSE(notSupported.ok);
  EXPECT_EQ(notSupported.lastError, platform::win32::kNotSupported);

  // The frame is the same kind port 2 answers. Only "csmi": false on port 3 makes the difference,
  // and the error is another one than for a foreign signature.
  OpenDevice plain(fixture_.storage(), L"\\\\.\\Scsi3:");
  auto frame = StpFrame(kMember0, IdentifyCall(), 0x31);
  const auto noCsmi = Send(frame, plain);
  EXPECT_FALSE(noCsmi.ok);
  EXPECT_EQ(noCsmi.lastError, platform::win32::kInvalidFunction);

  auto lying = StpFrame(kMember0, IdentifyCall(), 0x31);
  // Taken before the resize, so it remains the size the frame was built for. The call then states
  // 8 bytes less than that, while the vector really holds 8 bytes more, which keeps the memory
  // behind the stated end inside the vector.
  const auto fullSize = static_cast<std::uint32_t>(lying.size());
  lying.resize(lying.size() + 8, 0xEE);
  const auto tooLong = fixture_.storage().DeviceIoControl(port_.get(), platform::ioctl::kScsiMiniport, lying.data(),
                                                          fullSize - 8, lying.data(), fullSize - 8, nullptr);
  EXPECT_FALSE(tooLong.ok) << "a header longer than the buffer";
  EXPECT_EQ(tooLong.lastError, platform::win32::kInvalidParameter);
}

// --- several sets, and the faults of a port ----------------------------------------------

constexpr const char* kFaultyPorts = R"({
  "scsi_ports": [
    {"port": 4, "sets": [
      {"raid_type": 0, "faults": {"drive_count": 9}, "drives": [
        {"sas_address": "5000c50000000001", "model": "A", "serial": "A"},
        {"sas_address": "5000c50000000002", "model": "B", "serial": "B"}]},
      {"raid_type": 1, "faults": {"raid_config_error": 1117}, "drives": [
        {"sas_address": "5000c50000000003", "model": "C", "serial": "C"}]},
      {"raid_type": 5, "drives": [
        {"sas_address": "5000c50000000004", "model": "D", "serial": "D", "ppid_text": "KR0PN1234567890ABCDEA00 "}]}]},
    {"port": 5, "faults": {"open": true}},
    {"port": 6, "faults": {"raid_info_error": 170}, "drives": [
      {"sas_address": "5000c50000000005", "model": "E", "serial": "E"}]}
  ]
})";

// Port 4 holds three sets: one reports a false drive count, one fails its description, one is
// plain. Port 5 refuses to open, and port 6 refuses only GET RAID INFO.
class FaultyCsmiPorts : public ::testing::Test {
 protected:
  platform::IoResult Send(std::vector<std::uint8_t>& frame, const OpenDevice& port) {
    return SendOn(faulty_.storage(), frame, port);
  }
  std::vector<std::uint8_t> RaidRequest(std::uint32_t controlCode, std::size_t size, std::uint32_t set = 0) {
    std::vector<std::uint8_t> buffer(size, 0);
    PutCsmiHeader(buffer, "CSMIARY\0", controlCode);
    // The set index sits right behind the 28-byte header, so size must be at least 32. In a GET
    // RAID INFO answer the same four bytes hold the number of sets.
    std::memcpy(buffer.data() + 28, &set, 4);
    return buffer;
  }
  SimMachineFixture faulty_ {kFaultyPorts};
  OpenDevice port4_ {faulty_.storage(), L"\\\\.\\Scsi4:"};
};

TEST_F(FaultyCsmiPorts, EachSetIsDescribedOnItsOwnAndAFaultySetFailsAlone) {
  auto info = RaidRequest(platform::wire::kCsmiControlCodeGetRaidInfo, 128);
  ASSERT_TRUE(Send(info, port4_).ok);
  EXPECT_EQ(Read32(info, 28), 3u) << "RAID sets";
  // The planted drive count of 9 in set 0 does not leak into this figure, which follows the two
  // real members.
  EXPECT_EQ(Read32(info, 32), 2u) << "drives in the largest set";

  const std::size_t size = platform::wire::CsmiRaidConfigBufferSize(3 * 2);
  auto first = RaidRequest(platform::wire::kCsmiControlCodeGetRaidConfig, size, 0);
  ASSERT_TRUE(Send(first, port4_).ok);
  EXPECT_EQ(first[43], 9) << "the reported drive count, not the two members";
  // Serial number of the second record: 64 bytes before the records, 136 for the first one, then
  // 48 for model and firmware.
  EXPECT_EQ(first[64 + 136 + 48], 'B');
  // Although the count says 9, only two records are filled. A reader that trusts the count would
  // walk into zeros.
  EXPECT_TRUE(std::all_of(first.begin() + 64 + 2 * 136, first.end(), [](std::uint8_t b) { return b == 0; }));

  auto second = RaidRequest(platform::wire::kCsmiControlCodeGetRaidConfig, size, 1);
  // The configured 1117 is ERROR_IO_DEVICE and fails the call itself. The request for set 2 below
  // shows that the port goes on answering.
  const auto failed = Send(second, port4_);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.lastError, platform::win32::kIoDevice);

  auto third = RaidRequest(platform::wire::kCsmiControlCodeGetRaidConfig, size, 2);
  ASSERT_TRUE(Send(third, port4_).ok);
  EXPECT_EQ(third[40], 5) << "RAID type";
  EXPECT_EQ(third[43], 1);
  EXPECT_EQ(third[64 + 48], 'D');

  // Sets run from 0 to 2, so index 3 is the first one past the end. The call succeeds and the
  // refusal stands in the header, unlike the planted fault of set 1.
  auto beyond = RaidRequest(platform::wire::kCsmiControlCodeGetRaidConfig, size, 3);
  ASSERT_TRUE(Send(beyond, port4_).ok);
  EXPECT_EQ(Read32(beyond, 20), platform::wire::kCsmiStatusInvalidParameter);
}

TEST_F(FaultyCsmiPorts, AMemberOfALaterSetIsReachedAndSavedWithWhatItNowHolds) {
  const std::uint8_t memberD[8] = {0x50, 0x00, 0xC5, 0x00, 0x00, 0x00, 0x00, 0x04};
  std::vector<std::uint8_t> page(512, 0);
  // The text as the drive stores it, with each pair of bytes swapped: "RK" is "KR" and " 2" is "2
  // ". Unswapped it reads KR0PN1234567890ABCDEA02 with a blank at the end.
  const std::string ppid = "RKP01N32547698A0CBED0A 2";
  std::copy(ppid.begin(), ppid.end(), page.begin());
  auto write = StpFrame(memberD, WriteLogCall(page), 0x32);
  ASSERT_TRUE(Send(write, port4_).ok);
  EXPECT_EQ(Head(write).StatusFIS[2], 0x50);
  // The machine was configured with A00, so finding A02 shows that the JSON is made from the
  // current page. The search depends on the exact spacing ToJson writes.
  EXPECT_NE(faulty_.machine().ToJson().find(R"("ppid_text": "KR0PN1234567890ABCDEA02 ")"), std::string::npos);
}

TEST_F(FaultyCsmiPorts, APortCanRefuseToOpenOrToDescribeItsSets) {
  // Opened directly rather than through OpenDevice, as the returned handle is what is checked. The
  // last error is read next, before another call can replace it.
  EXPECT_EQ(faulty_.storage().Open(L"\\\\.\\Scsi5:", platform::Access::ReadWrite, false), platform::kInvalidHandle);
  EXPECT_EQ(faulty_.storage().LastError(), platform::win32::kAccessDenied);

  OpenDevice port6(faulty_.storage(), L"\\\\.\\Scsi6:");
  auto info = RaidRequest(platform::wire::kCsmiControlCodeGetRaidInfo, 128);
  const auto busy = Send(info, port6);
  EXPECT_FALSE(busy.ok);
  EXPECT_EQ(busy.lastError, 170u) << "ERROR_BUSY";
  const std::uint8_t memberE[8] = {0x50, 0x00, 0xC5, 0x00, 0x00, 0x00, 0x00, 0x05};
  auto identify = StpFrame(memberE, IdentifyCall(), 0x31);
  // The fault belongs to one control code, so STP PASSTHRU on the same handle still reaches the
  // drive.
  ASSERT_TRUE(Send(identify, port6).ok) << "its members still answer";
  EXPECT_EQ(Head(identify).StatusFIS[2], 0x50);
}

}  // namespace
}  // namespace flox::testing
