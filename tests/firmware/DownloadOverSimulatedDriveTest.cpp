// The segmented download of the two built-in images into simulated drives.
#include <gtest/gtest.h>

#include <algorithm>

#include "ata/CommandErrors.h"
#include "disk/DiskSataVarnex.h"
#include "firmware/DownloadMicrocode.h"
#include "firmware/FirmwareImage.h"
#include "support/SimMachineFixture.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using platform::sim::AtaTraceEntry;

// Drives 0 and 1 differ in form factor, 3 against 7, and this decides which image each accepts.
// Drive 2 is like drive 0 but fails at its third segment.
constexpr const char* kMachine = R"({"drives": [
  {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "TWOFIVE", "firmware": "N1550X07",
   "sectors": 500118192, "form_factor": 3},
  {"number": 1, "routes": ["sat"], "model": "Varnex QX211 SATA 512GB", "serial": "M2",
   "firmware": "N1550X07", "sectors": 1000215216, "form_factor": 7},
  {"number": 2, "model": "Varnex QX211 SATA 256GB", "serial": "FAULTY", "firmware": "N1550X07",
   "sectors": 500118192, "form_factor": 3, "faults": {"download_fail_at_segment": 3}}
]})";

// Keeps only the latest range and position and a count of repaints, enough to check where a long
// download ended. The -1 values show a bar that was never touched.
class PositionBar final : public platform::IProgressBar {
 public:
  void SetRange(std::uint16_t lower, std::uint16_t upper) override {
    this->lower = lower;
    this->upper = upper;
  }
  void SetPos(std::int32_t position) override { this->position = position; }
  void RepaintNow() override { ++repaints; }

  int lower = -1;
  int upper = -1;
  std::int32_t position = -1;
  int repaints = 0;
};

class DownloadOverSimulatedDrive : public ::testing::Test {
 protected:
  // Loads the built-in image by its resource number and hands it to the download, which then owns
  // it. An unknown number would leave length at 0 and image null, and the download refuses both
  // with 0.
  std::int32_t Download(int number, std::int32_t transport, int resourceId) {
    CDiskSataVarnexQX211 disk;
    disk.PhysicalDriveNo = number;
    disk.Transport = transport;
    SupportModelRow model;
    model.ResourceId = resourceId;
    model.ResourceType = L"FWBinary";
    std::uint32_t length = 0;
    std::unique_ptr<std::uint8_t[]> image = LoadFirmwareImage(model, length);
    return DownloadMicrocodeSegmented(&disk, std::move(image), length, &bar);
  }
  const std::vector<AtaTraceEntry>& Trace(int number) { return fixture.machine().Drive(number)->trace(); }
  std::string Firmware(int number) { return fixture.machine().Drive(number)->firmwareRevision(); }

  testing::TestLogFile log;
  testing::SimMachineFixture fixture {kMachine};
  PositionBar bar;
};

// Every segment is DOWNLOAD MICROCODE 03h with its block count and block offset.
void ExpectSegments(const std::vector<AtaTraceEntry>& trace, std::uint32_t blocks) {
  std::uint32_t offset = 0;
  for (const AtaTraceEntry& entry : trace) {
    SCOPED_TRACE(offset);
    // A full segment, or whatever is left for the last one. The subtraction can't wrap, because
    // offset grows by at most blocks - offset and so never passes blocks.
    const std::uint32_t count = std::min(128u, blocks - offset);
    EXPECT_EQ(entry.registers.command, 0x92);
    EXPECT_EQ(entry.registers.features, 0x03);
    EXPECT_EQ(entry.registers.count, count);
    EXPECT_EQ(entry.registers.lbaLow, 0);
    EXPECT_EQ(entry.registers.lbaMid, offset & 0xFF);
    EXPECT_EQ(entry.registers.lbaHigh, offset >> 8);
    EXPECT_EQ(entry.registers.device, 0x40);
    EXPECT_EQ(entry.dataLength, count * 512);
    offset += count;
  }
  // The loop alone would accept a trace that stops early; this sum shows that the whole image was
  // sent.
  EXPECT_EQ(offset, blocks);
}

TEST_F(DownloadOverSimulatedDrive, TheTwoAndAHalfInchImageGoesIn38SegmentsAndIsActivated) {
  EXPECT_NE(Download(0, TRANSPORT_ATA_PT, 134), 0);
  ASSERT_EQ(Trace(0).size(), 38u);
  // The image has 2443264 bytes, which is 4772 blocks: 37 segments of 128 and a last one of 36.
  ExpectSegments(Trace(0), 4772);
  EXPECT_EQ(Trace(0).back().registers.count, 36);
  // The drive reports the new revision without any further command from the test.
  EXPECT_EQ(Firmware(0), "N1550X08");
  EXPECT_EQ(bar.lower, 0);
  EXPECT_EQ(bar.upper, 4772);
  EXPECT_EQ(bar.position, 4772);
  // One repaint at the start of each of the 38 segments and one at the end.
  EXPECT_EQ(bar.repaints, 39);
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(DownloadOverSimulatedDrive, TheM2ImageGoesIn23SegmentsOverSat) {
  EXPECT_NE(Download(1, TRANSPORT_SCSI_SAT, 136), 0);
  ASSERT_EQ(Trace(1).size(), 23u);
  // The image has 1458688 bytes, which is 2849 blocks: 22 segments of 128 and one of 33. The
  // registers must be the same over this transport as over the direct one.
  ExpectSegments(Trace(1), 2849);
  EXPECT_EQ(Trace(1).back().registers.count, 33);
  EXPECT_EQ(Firmware(1), "N1550X08");
  EXPECT_EQ(bar.position, 2849);
}

TEST_F(DownloadOverSimulatedDrive, AFaultAtTheThirdSegmentEndsTheDownloadThere) {
  EXPECT_EQ(Download(2, TRANSPORT_ATA_PT, 134), 0);
  // The simulated fault counts segments from 1, and the failed segment is in the trace too.
  EXPECT_EQ(Trace(2).size(), 3u);
  EXPECT_EQ(bar.position, 256);
  // Two accepted segments change nothing: the old revision stays in use when the image is
  // incomplete.
  EXPECT_EQ(Firmware(2), "N1550X07");
  EXPECT_EQ(log.Messages(), std::vector<std::string> {"CMD(0092) FAIL!! : ErrorCode(5),GetLastError(0)"});
}

TEST_F(DownloadOverSimulatedDrive, TheImageOfTheOtherFormFactorIsRefusedAtItsFirstSegment) {
  // Image 136 belongs to form factor 7, while drive 0 reports 3.
  EXPECT_EQ(Download(0, TRANSPORT_ATA_PT, 136), 0);
  EXPECT_EQ(Trace(0).size(), 1u);
  // The refused segment was the first, so the bar never left its start.
  EXPECT_EQ(bar.position, 0);
  EXPECT_EQ(Firmware(0), "N1550X07");
}

}  // namespace
}  // namespace flox
