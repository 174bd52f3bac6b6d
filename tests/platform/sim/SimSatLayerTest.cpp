// ATA PASS-THROUGH(16) through IOCTL_SCSI_PASS_THROUGH_DIRECT, answered as a SAT layer does.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/sim/WireRequests.h"
#include "platform/wire/Scsi.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::wire::ScsiPassThroughDirectWithSense;

// Each test turns an AtaCall into a SCSI request with SatRequest, may alter single fields of it,
// and sends it with SendSat. Refusals and ATA errors come back as a SCSI status with sense data
// while the call itself succeeds, so the tests assert io.ok first and judge the request
// afterwards. Data lands in the AtaCall the request was made from, which must therefore outlive
// it. The three drives differ in the route they offer and in one planted abort, and their traces
// show whether a command got through.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "routes": ["sat"], "model": "Varnex QX211 SATA 256GB", "serial": "SATONLY"},
    {"number": 1, "routes": ["ata"], "model": "Varnex QX211 SATA 256GB", "serial": "ATAONLY"},
    {"number": 2, "routes": ["sat"], "model": "Varnex QX211 SATA 256GB", "serial": "ABORTS",
     "faults": {"abort": ["0xEC"]}}
  ]
})";

// Uses the length left in the request after the call, so the result is just what was returned.
// Before the call the same field holds the room the host offers.
std::vector<std::uint8_t> Sense(const ScsiPassThroughDirectWithSense& request) {
  return {request.Sense, request.Sense + request.Sptd.SenseInfoLength};
}

class SatLayer : public ::testing::Test {
 protected:
  SimMachineFixture fixture_ {kMachine};
  OpenDevice satOnly_ {fixture_.storage(), L"\\\\.\\PhysicalDrive0"};
  OpenDevice ataOnly_ {fixture_.storage(), L"\\\\.\\PhysicalDrive1"};
  OpenDevice aborts_ {fixture_.storage(), L"\\\\.\\PhysicalDrive2"};
};

TEST_F(SatLayer, IdentifyWithCkCondAnswersCheckConditionWithTheAtaStatusReturnDescriptor) {
  AtaCall call = IdentifyCall();
  auto request = SatRequest(call);
  // 0x2E is CK_COND (0x20), T_DIR for data-in (0x08), BYT_BLOK (0x04) and a transfer length taken
  // from the count field (0x02). The tests below clear or spoil these bits one at a time.
  ASSERT_EQ(request.Sptd.Cdb[2], 0x2E);
  const auto io = SendSat(fixture_.storage(), satOnly_.get(), request);
  ASSERT_TRUE(io.ok);
  EXPECT_EQ(request.Sptd.ScsiStatus, 0x02);
  // Eight header bytes announce 0x0E = 14 more, the ATA status return descriptor. In it stand
  // error 0x00, count 1, device 0x40 and, last, status 0x50. CK_COND asks for this even on
  // success, so CHECK CONDITION is no failure here.
  EXPECT_EQ(Sense(request), (std::vector<std::uint8_t> {
                                0x72, 0x01, 0x00, 0x1D, 0,    0,    0,    0x0E,  // recovered error
                                0x09, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x50}));
  // "SATONLY" begins with "SA", which ATA word order turns into "AS".
  EXPECT_EQ(call.data[20], 'A');
  EXPECT_EQ(call.data[21], 'S');
  EXPECT_EQ(fixture_.machine().Drive(0)->trace().back().route, platform::sim::AtaRoute::ScsiSat);
}

TEST_F(SatLayer, WithoutCkCondACompletedCommandAnswersGoodWithoutSense) {
  AtaCall call = IdentifyCall();
  auto request = SatRequest(call);
  // Clears CK_COND alone. With nothing to report, the sense length has to come back as 0 and not
  // as the room offered.
  request.Sptd.Cdb[2] &= ~0x20;
  ASSERT_TRUE(SendSat(fixture_.storage(), satOnly_.get(), request).ok);
  EXPECT_EQ(request.Sptd.ScsiStatus, 0x00);
  EXPECT_EQ(request.Sptd.SenseInfoLength, 0);
}

TEST_F(SatLayer, AFailedCommandAnswersAbortedCommandWithErrorAndStatusInTheDescriptor) {
  AtaCall call = IdentifyCall();
  auto request = SatRequest(call);
  ASSERT_TRUE(SendSat(fixture_.storage(), aborts_.get(), request).ok);
  EXPECT_EQ(request.Sptd.ScsiStatus, 0x02);
  const auto sense = Sense(request);
  // Stops the test before the indexing below. In the descriptor, which starts at byte 8, error is
  // byte 3 and status byte 13, hence 11 and 21.
  ASSERT_EQ(sense.size(), 22u);
  EXPECT_EQ(sense[1], 0x0B);
  EXPECT_EQ(sense[11], 0x04) << "error register";
  EXPECT_EQ(sense[21], 0x51) << "status register";
}

TEST_F(SatLayer, AMalformedBlockIsRefusedAsInvalidFieldAndNeverReachesTheDrive) {
  // Each entry spoils one field of a request that is otherwise good, so a refusal can be laid to
  // that field. For example, a count of 2 asks for 1024 bytes against a buffer of 512, and OR-ing
  // 0x03 turns length code 2 into 3.
  const std::vector<std::pair<const char*, std::function<void(ScsiPassThroughDirectWithSense&)>>> cases = {
      {"PIO data-in without T_DIR", [](auto& r) { r.Sptd.Cdb[2] &= ~0x08; }},
      {"non-data protocol with a transfer length", [](auto& r) { r.Sptd.Cdb[1] = 3 << 1; }},
      {"count of two blocks for one block of buffer", [](auto& r) { r.Sptd.Cdb[6] = 2; }},
      {"data-out buffer for a data-in protocol", [](auto& r) { r.Sptd.DataIn = 0; }},
      {"length in the STPSIU field", [](auto& r) { r.Sptd.Cdb[2] |= 0x03; }},
      {"hard reset protocol", [](auto& r) { r.Sptd.Cdb[1] = 0; }},
      {"a multiple count", [](auto& r) { r.Sptd.Cdb[1] |= 0x20; }},
      {"a twelve-byte block", [](auto& r) { r.Sptd.CdbLength = 12; }},
  };
  for (const auto& [what, spoil] : cases) {
    SCOPED_TRACE(what);
    AtaCall call = IdentifyCall();
    auto request = SatRequest(call);
    spoil(request);
    ASSERT_TRUE(SendSat(fixture_.storage(), satOnly_.get(), request).ok);
    EXPECT_EQ(request.Sptd.ScsiStatus, 0x02);
    // Sense key 5 with code 0x24, and no descriptor: the block was turned down before there were
    // ATA registers to report.
    EXPECT_EQ(Sense(request), (std::vector<std::uint8_t> {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0}));
  }
  // Checked once after the loop, since the trace would keep a command from any of the cases.
  EXPECT_TRUE(fixture_.machine().Drive(0)->trace().empty());
}

TEST_F(SatLayer, OtherOpcodesAndADriveWithoutSatAreRefusedAsInvalidOperationCode) {
  AtaCall inquiry {0, 0, 0, 0, 0, 0, 0x02, std::vector<std::uint8_t>(36)};
  auto other = SatRequest(inquiry);
  other.Sptd.CdbLength = 6;
  const std::uint8_t inquiryCdb[16] = {0x12, 0, 0, 0, 36, 0};
  // SatRequest serves only to set up the buffer here. Its command block is then replaced by a
  // six-byte INQUIRY, whose allocation length of 36 matches the data buffer.
  std::copy(std::begin(inquiryCdb), std::end(inquiryCdb), other.Sptd.Cdb);

  AtaCall identify = IdentifyCall();
  auto noSat = SatRequest(identify);

  ASSERT_TRUE(SendSat(fixture_.storage(), satOnly_.get(), other).ok);
  ASSERT_TRUE(SendSat(fixture_.storage(), ataOnly_.get(), noSat).ok);
  for (const auto* request : {&other, &noSat}) {
    EXPECT_EQ(request->Sptd.ScsiStatus, 0x02);
    EXPECT_EQ(Sense(*request), (std::vector<std::uint8_t> {0x72, 0x05, 0x20, 0x00, 0, 0, 0, 0}));
  }
}

TEST_F(SatLayer, ADriveWithoutTheAtaRouteFailsAtaPassThroughAsAnInvalidFunction) {
  AtaCall call = IdentifyCall();
  const AtaAnswer answer = SendAta(fixture_.storage(), satOnly_.get(), call);
  EXPECT_FALSE(answer.io.ok);
  // The missing ATA route fails the call itself, whereas a missing SAT route is reported through
  // sense data.
  EXPECT_EQ(answer.io.lastError, platform::win32::kInvalidFunction);
  EXPECT_TRUE(fixture_.machine().Drive(0)->trace().empty());
}

TEST_F(SatLayer, SenseIsCutToTheLengthTheHostAllowsAndNothingIsWrittenBeyondIt) {
  AtaCall call = IdentifyCall();
  auto request = SatRequest(call);
  request.Sptd.SenseInfoLength = 8;
  // The marker must be in place before the request is sent, or an overrun past byte 7 could not be
  // told from old contents.
  std::fill(std::begin(request.Sense), std::end(request.Sense), 0xEE);
  ASSERT_TRUE(SendSat(fixture_.storage(), satOnly_.get(), request).ok);
  EXPECT_EQ(request.Sptd.SenseInfoLength, 8);
  // The header still announces 14 further bytes though none were delivered. The additional length
  // describes the full sense data, not the part that fitted.
  EXPECT_EQ(request.Sense[7], 0x0E);
  EXPECT_EQ(request.Sense[8], 0xEE);
}

}  // namespace
}  // namespace flox::testing
