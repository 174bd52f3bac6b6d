// DOWNLOAD MICROCODE on the simulated drive: segments in order and without gaps, only the
// image meant for the drive, activation after the last block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "platform/Resources.h"
#include "platform/sim/Crc32.h"
#include "platform/sim/StandInFirmware.h"
#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

// Drive 0 takes ATA commands and has form factor 7, drive 1 has form factor 3 and a fault set for
// segment 3, and drive 2 lists "sat" as its one route. All three start at N1550X07, so a test that
// still reads this revision knows nothing was activated.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "M2", "firmware": "N1550X07",
     "sectors": 1000215216, "form_factor": 7},
    {"number": 1, "model": "Varnex QX211 SATA 256GB", "serial": "TWOFIVE", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "faults": {"download_fail_at_segment": 3}},
    {"number": 2, "model": "Varnex QX211 SATA 512GB", "serial": "M2SAT", "firmware": "N1550X07",
     "sectors": 1000215216, "form_factor": 7, "routes": ["sat"]}
  ]
})";

constexpr std::uint32_t kSegmentBlocks = 128;

std::span<const std::uint8_t> Image(int id) { return platform::BuiltInResources().FindResource(id, L"FWBinary"); }

using SendSegment = std::function<bool(AtaCall&)>;  // true when the drive took the segment

// Sends the image in segments of 128 blocks; returns the number (from 1) of the first
// segment the drive refused, or 0 when it took them all.
int Download(std::span<const std::uint8_t> image, const SendSegment& send) {
  // Rounds up, so a part block at the end still counts. The 1458688 bytes of image 136 make
  // exactly 2849 blocks, which is 22 full segments and a 23rd of 33 blocks.
  const auto blocks = static_cast<std::uint32_t>((image.size() + 511) / 512);
  int segment = 0;
  for (std::uint32_t offset = 0; offset < blocks; offset += kSegmentBlocks) {
    ++segment;
    // The minimum shortens the last segment to what is left; for image 136 that is 2849 - 2816 =
    // 33 blocks at offset 2816.
    AtaCall call = DownloadCall(image.data(), image.size(), offset, std::min(kSegmentBlocks, blocks - offset));
    // Counting from 1 keeps 0 free to mean that no segment was refused. Nothing more is sent after
    // a refusal.
    if (!send(call)) return segment;
  }
  return 0;
}

// GoogleTest builds a new object of this class for each test, so a revision activated in one test
// does not reach the next.
class FirmwareDownload : public ::testing::Test {
 protected:
  SendSegment OverAta(const OpenDevice& device) {
    // The lambda keeps references to the fixture and the device, so neither may go away while the
    // returned function is in use.
    return [this, &device](AtaCall& call) {
      const AtaAnswer answer = SendAta(fixture_.storage(), device.get(), call);
      return answer.io.ok && answer.status == 0x50;
    };
  }
  std::string Firmware(int drive) { return fixture_.machine().Drive(drive)->firmwareRevision(); }

  // Must stay above the devices: members are built in this order, and both devices are opened on
  // this fixture's storage. They are also destroyed before it.
  SimMachineFixture fixture_ {kMachine};
  OpenDevice m2_ {fixture_.storage(), L"\\\\.\\PhysicalDrive0"};
  OpenDevice twoFive_ {fixture_.storage(), L"\\\\.\\PhysicalDrive1"};
};

TEST_F(FirmwareDownload, TheM2DriveTakesTheM2ImageAndReportsTheNewRevisionFromThenOn) {
  // Pins the size on which the segment number 23 in the damaged-image test depends.
  ASSERT_EQ(Image(136).size(), 1458688u);
  EXPECT_EQ(Download(Image(136), OverAta(m2_)), 0);
  EXPECT_EQ(Firmware(0), "N1550X08");

  AtaCall identify = IdentifyCall();
  ASSERT_EQ(SendAta(fixture_.storage(), m2_.get(), identify).status, 0x50);
  // IDENTIFY holds its text with the two bytes of each word swapped: N1 55 0X 08 is stored as 1N
  // 55 X0 80.
  EXPECT_EQ(std::string(identify.data.begin() + 46, identify.data.begin() + 54), "1N55X080");
  unsigned sum = 0;
  for (const std::uint8_t byte : identify.data) sum += byte;
  EXPECT_EQ(sum % 256, 0u) << "the checksum follows the new revision";
}

TEST_F(FirmwareDownload, ADownloadThroughSatActivatesTheImageToo) {
  OpenDevice sat(fixture_.storage(), L"\\\\.\\PhysicalDrive2");
  const auto overSat = [&](AtaCall& call) {
    auto request = SatRequest(call);
    const auto io = SendSat(fixture_.storage(), sat.get(), request);
    // The ATA status comes back in the sense data: the descriptor starts at byte 8 and has the
    // status at its byte 13, hence index 21.
    return io.ok && request.Sense[1] == 0x01 && request.Sense[21] == 0x50;
  };
  EXPECT_EQ(Download(Image(136), overSat), 0);
  EXPECT_EQ(Firmware(2), "N1550X08");
}

TEST_F(FirmwareDownload, AnImageForTheOtherFormFactorIsRefusedAtItsFirstSegment) {
  // The refusal comes with segment 1, before the rest of the image is sent.
  EXPECT_EQ(Download(Image(134), OverAta(m2_)), 1);
  EXPECT_EQ(Firmware(0), "N1550X07");
}

TEST_F(FirmwareDownload, AnImageWithoutTheDrivesHeaderIsRefused) {
  // Has the length of the real image, so the missing header is what sets it apart, not its size.
  const std::vector<std::uint8_t> makerImage(1458688, 0x5A);
  EXPECT_EQ(Download(makerImage, OverAta(m2_)), 1);
  EXPECT_EQ(Firmware(0), "N1550X07");
}

TEST_F(FirmwareDownload, AnImageDamagedInTransitFailsAtItsLastSegment) {
  std::vector<std::uint8_t> damaged(Image(136).begin(), Image(136).end());
  // Byte 700000 lies in block 1367, which travels in segment 11. The drive still takes that
  // segment, and the damage shows when the whole image is checked at segment 23.
  damaged[700000] ^= 0xFF;
  EXPECT_EQ(Download(damaged, OverAta(m2_)), 23);
  EXPECT_EQ(Firmware(0), "N1550X07");
}

TEST_F(FirmwareDownload, AGapOrASegmentOutOfOrderAbortsAndTheDownloadStartsOver) {
  const auto image = Image(136);
  const auto send = OverAta(m2_);
  AtaCall first = DownloadCall(image.data(), image.size(), 0, kSegmentBlocks);
  AtaCall skipping = DownloadCall(image.data(), image.size(), 2 * kSegmentBlocks, kSegmentBlocks);
  AtaCall second = DownloadCall(image.data(), image.size(), kSegmentBlocks, kSegmentBlocks);
  EXPECT_TRUE(send(first));
  // Starts at block 256 while the drive expects block 128.
  EXPECT_FALSE(send(skipping));
  // This segment would have been the right one after the first, but the refusal has already ended
  // that download.
  EXPECT_FALSE(send(second)) << "after a refused segment only block 0 starts a download";

  AtaCall alone = DownloadCall(image.data(), image.size(), kSegmentBlocks, kSegmentBlocks);
  EXPECT_FALSE(send(alone));
  EXPECT_EQ(Download(image, send), 0) << "a fresh download from block 0 is taken";
  EXPECT_EQ(Firmware(0), "N1550X08");
}

// An M.2 stand-in image of 1000 bytes: its last block carries 24 bytes that are not part of
// it, which the host sends whatever they hold.
std::vector<std::uint8_t> ShortImageInTwoBlocks(std::uint8_t pad) {
  using platform::sim::StandInFirmwareHeader;
  constexpr std::uint32_t kLength = 1000;
  std::vector<std::uint8_t> blocks(1024, pad);
  // Fills the body before the checksum below is taken over it. The pattern varies from byte to
  // byte, and bytes 1000 to 1023 keep the pad value.
  for (std::uint32_t i = sizeof(StandInFirmwareHeader); i < kLength; ++i) blocks[i] = static_cast<std::uint8_t>(i * 7);
  StandInFirmwareHeader header {};
  std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof header.Magic);
  std::memcpy(header.Revision, "N1550X09", sizeof header.Revision);
  header.FormFactor = 7;
  header.ImageLength = kLength;
  // Covers the bytes after the header up to byte 999, so neither the header nor the pad enters the
  // sum.
  header.Crc32 = platform::sim::Crc32(blocks.data() + sizeof header, kLength - sizeof header);
  std::memcpy(blocks.data(), &header, sizeof header);
  return blocks;
}

TEST_F(FirmwareDownload, TheChecksumCoversTheImageUpToItsLengthWhicheverWayTheBlocksArrive) {
  struct Case {
    std::uint32_t segmentBlocks;
    std::size_t damagedByte;  // 0: none
    bool activated;
  };
  // Byte 999 is the last one the checksum covers, so damage there must stop the activation; byte
  // 1000 is the first pad byte, and damage there must not matter.
  for (const Case& c :
       {Case {2, 0, true}, Case {1, 0, true}, Case {1, 999, false}, Case {1, 32, false}, Case {2, 1000, true}}) {
    SCOPED_TRACE(::testing::Message() << c.segmentBlocks << " block(s) a segment, byte " << c.damagedByte);
    // A machine of its own for each case, because a case that activates N1550X09 would otherwise
    // spoil the starting revision of the next.
    SimMachineFixture fixture {kMachine};
    OpenDevice m2 {fixture.storage(), L"\\\\.\\PhysicalDrive0"};
    std::vector<std::uint8_t> image = ShortImageInTwoBlocks(0xEE);
    if (c.damagedByte != 0) image[c.damagedByte] ^= 0x01;
    bool taken = true;
    // With two blocks a segment this runs once, with one block twice. A refusal ends it, so taken
    // holds the answer to the last segment sent.
    for (std::uint32_t offset = 0; offset < 2 && taken; offset += c.segmentBlocks) {
      AtaCall call = DownloadCall(image.data(), image.size(), offset, c.segmentBlocks);
      const AtaAnswer answer = SendAta(fixture.storage(), m2.get(), call);
      taken = answer.io.ok && answer.status == 0x50;
    }
    EXPECT_EQ(taken, c.activated);
    EXPECT_EQ(fixture.machine().Drive(0)->firmwareRevision(), c.activated ? "N1550X09" : "N1550X07");
  }
}

TEST_F(FirmwareDownload, ADriveToldToFailAtSegmentThreeFailsThereInEveryAttempt) {
  EXPECT_EQ(Download(Image(134), OverAta(twoFive_)), 3);
  // The second attempt again gets through two segments first, so the count starts over with a new
  // download and the fault is not used up by the first.
  EXPECT_EQ(Download(Image(134), OverAta(twoFive_)), 3);
  EXPECT_EQ(Firmware(1), "N1550X07");
}

}  // namespace
}  // namespace flox::testing
