/*
 * Runs the segmented download against a recording drive and a recording progress bar, then checks
 * what each of them received. The fixture installs the recorder as the platform's storage, so a
 * call travels through the real disk class and ends as a stored command with registers, data and
 * path. Images are generated by a formula, which lets a test rebuild the same image and compare it
 * with the bytes sent. Failures are set by command number before the download starts, and the
 * tests then look at the return value, the bar and the log.
 */
#include "firmware/DownloadMicrocode.h"

#include <gtest/gtest.h>

#include "ata/CommandErrors.h"
#include "disk/DiskSataVarnex.h"
#include "firmware/RecordingAtaStack.h"
#include "platform/wire/Ata.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using testing::RecordingAtaStack;
namespace wire = platform::wire;

// Remembers what the download did to the bar, in order.
class RecordingProgressBar final : public platform::IProgressBar {
 public:
  void SetRange(std::uint16_t lower, std::uint16_t upper) override {
    events.push_back("range " + std::to_string(lower) + ".." + std::to_string(upper));
  }
  void SetPos(std::int32_t position) override {
    this->position = position;
    events.push_back("pos " + std::to_string(position));
  }
  void RepaintNow() override { events.push_back("paint"); }

  // Stays -1 until the download first sets a position, so 0 means the bar really was placed at the
  // start.
  std::int32_t position = -1;
  std::vector<std::string> events;
};

// An image whose every byte tells where it came from.
std::unique_ptr<std::uint8_t[]> Image(std::uint32_t length) {
  std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[length]);
  // Without i / 512 every block would be the same, because 31 * 512 is a multiple of 256. With it
  // block 0 starts with 0 and block 1 with 1, so a segment taken from a neighbouring block shows
  // up.
  for (std::uint32_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 31 + i / 512);
  return image;
}

class DownloadMicrocode : public ::testing::Test {
 protected:
  DownloadMicrocode() {
    // This number comes back in the path that the commands are checked for, PhysicalDrive2.
    disk.PhysicalDriveNo = 2;
    disk.Transport = TRANSPORT_ATA_PT;
  }

  // Builds a new image for each call because the download takes ownership of it. The result is 0
  // on failure and nonzero on success.
  std::int32_t Download(std::uint32_t length) { return DownloadMicrocodeSegmented(&disk, Image(length), length, &bar); }

  RecordingAtaStack drive;
  // Declared after drive and so destroyed before it: the installed services point at drive and
  // must not outlive it.
  platform::ScopedServices installed {drive.Services()};
  testing::TestLogFile log;
  CDiskSataVarnexQX211 disk;
  RecordingProgressBar bar;
};

TEST_F(DownloadMicrocode, SegmentsOf128BlocksCarryCountAndBlockOffsetInTheirRegisters) {
  const std::uint32_t length = 300 * 512 + 1;  // 301 blocks: 128 + 128 + 45
  ASSERT_NE(Download(length), 0);

  ASSERT_EQ(drive.commands.size(), 3u);
  const std::uint32_t offsets[] = {0, 128, 256};
  const std::uint8_t counts[] = {128, 128, 45};
  const std::unique_ptr<std::uint8_t[]> image = Image(length);
  for (std::size_t i = 0; i < 3; ++i) {
    const RecordingAtaStack::Command& command = drive.commands[i];
    SCOPED_TRACE(i);
    // The block offset is split over two registers, low byte first: 256 gives 0x00 and then 0x01.
    const std::array<std::uint8_t, 8> current = {
        0x03, counts[i], 0x00, static_cast<std::uint8_t>(offsets[i] & 0xFF), static_cast<std::uint8_t>(offsets[i] >> 8),
        0x40, 0x92,      0x00};
    EXPECT_EQ(command.current, current);
    // The second register set stays zero, so the whole offset has to fit the current registers.
    EXPECT_EQ(command.previous, (std::array<std::uint8_t, 8> {}));
    EXPECT_EQ(command.ataFlags, wire::kAtaFlagsDataOut | wire::kAtaFlagsUseDma);
    EXPECT_EQ(command.path, L"\\\\.\\PhysicalDrive2");
    ASSERT_EQ(command.data.size(), counts[i] * 512u);
    for (std::size_t b = 0; b < command.data.size(); ++b) {
      const std::size_t at = offsets[i] * 512 + b;
      // The last segment starts at byte 131072 and holds 22529 bytes of image, 44 blocks and one
      // byte. The other 511 bytes of its 45th block must be zero.
      ASSERT_EQ(command.data[b], at < length ? image[at] : 0) << "byte " << at;
    }
  }
  EXPECT_EQ(drive.openHandles, 0);
}

TEST_F(DownloadMicrocode, AWholeNumberOfBlocksIsSentWithoutPadding) {
  ASSERT_NE(Download(129 * 512), 0);
  ASSERT_EQ(drive.commands.size(), 2u);
  EXPECT_EQ(drive.commands[0].current[wire::kTfCount], 128);
  EXPECT_EQ(drive.commands[1].current[wire::kTfCount], 1);
  // The second segment starts at block 128, which is 0x80 in the low byte of the offset.
  EXPECT_EQ(drive.commands[1].current[wire::kTfLbaMid], 0x80);
  EXPECT_EQ(drive.commands[1].current[wire::kTfLbaHigh], 0x00);
  EXPECT_EQ(drive.commands[1].data.size(), 512u);
}

TEST_F(DownloadMicrocode, ASmallImageGoesInOneCommandAndTheBarEndsAtItsUpperBound) {
  ASSERT_NE(Download(1000), 0);
  ASSERT_EQ(drive.commands.size(), 1u);
  // 1000 bytes are rounded up to two blocks.
  EXPECT_EQ(drive.commands[0].current[wire::kTfCount], 2);
  EXPECT_EQ(drive.commands[0].current[wire::kTfLbaMid], 0);
  // The range counts blocks, not bytes. The position is set before the segment is sent and reaches
  // the upper bound only after the last one succeeded.
  EXPECT_EQ(bar.events, (std::vector<std::string> {"range 0..2", "pos 0", "paint", "pos 2", "paint"}));
}

TEST_F(DownloadMicrocode, TheBarStandsAtTheStartOfEachSegmentSent) {
  ASSERT_NE(Download(257 * 512), 0);
  EXPECT_EQ(bar.events, (std::vector<std::string> {"range 0..257", "pos 0", "paint", "pos 128", "paint", "pos 256",
                                                   "paint", "pos 257", "paint"}));
}

TEST_F(DownloadMicrocode, AFailedThirdSegmentStopsTheTransferWithTheBarAt256) {
  // Numbers count from 0, so 2 is the third command. The 1000 blocks would need eight segments if
  // none failed.
  drive.failing = {2};
  EXPECT_EQ(Download(1000 * 512), 0);
  EXPECT_EQ(drive.commands.size(), 3u);
  // The bar was moved to the start of the third segment before that segment failed.
  EXPECT_EQ(bar.position, 256);
  EXPECT_EQ(log.Messages(), std::vector<std::string> {"CMD(0092) FAIL!! : ErrorCode(5),GetLastError(0)"});
}

TEST_F(DownloadMicrocode, AFailedLastSegmentLeavesTheBarShortOfItsEnd) {
  drive.failing = {1};
  EXPECT_EQ(Download(129 * 512), 0);
  EXPECT_EQ(bar.position, 128);
}

TEST_F(DownloadMicrocode, ImagesThatCannotBeAddressedAreRefusedBeforeAnythingIsSent) {
  // 65536 blocks, one more than the largest image the download accepts.
  const std::uint32_t tooLarge = 65536u * 512u;
  EXPECT_EQ(Download(tooLarge), 0);
  EXPECT_EQ(Download(0), 0);
  EXPECT_EQ(DownloadMicrocodeSegmented(&disk, nullptr, 512, &bar), 0);
  EXPECT_EQ(DownloadMicrocodeSegmented(nullptr, Image(512), 512, &bar), 0);
  EXPECT_TRUE(drive.commands.empty());
  // The refusal comes even before the bar gets its range.
  EXPECT_TRUE(bar.events.empty());
}

TEST_F(DownloadMicrocode, TheLargestAddressableImageReachesOffset65408) {
  // 65535 blocks are 511 segments of 128 and one of 127, which starts at 511 * 128 = 65408. The
  // null bar shows that a download can run without one.
  ASSERT_NE(DownloadMicrocodeSegmented(&disk, Image(65535u * 512u), 65535u * 512u, nullptr), 0);
  ASSERT_EQ(drive.commands.size(), 512u);
  const RecordingAtaStack::Command& last = drive.commands.back();
  EXPECT_EQ(last.current[wire::kTfCount], 127);
  EXPECT_EQ(last.current[wire::kTfLbaMid], 0x80);  // 65,408 = FF80h
  EXPECT_EQ(last.current[wire::kTfLbaHigh], 0xFF);
}

}  // namespace
}  // namespace flox
