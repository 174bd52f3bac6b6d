// The size of one NVMe firmware piece on Linux: what the kernel maps in one request and
// what the controller's granularity allows.
#include <gtest/gtest.h>

#include "platform/linux/NvmePieceLimit.h"

namespace flox::platform::linux_ {
namespace {

struct PieceCase {
  const char* queue;
  std::uint32_t maxTransferBytes;
  std::uint32_t maxSegments;
  std::uint32_t maxSegmentBytes;
  std::uint32_t granularityBytes;
  std::uint32_t piece;
  std::uint32_t pageSize;
};

TEST(NvmePieceLimit, APieceFitsTheTransferLimitAndTheSegmentsOfPageSizedPiecesTogether) {
  const PieceCase cases[] = {
      // QEMU's controller with a 2 MiB transfer limit: 127 segments of one page each.
      {"2 MiB limit, 127 segments", 2048 * 1024, 127, 0xFFFFFFFF, 4096, 508 * 1024, 4096},
      {"segments allow more than the limit", 256 * 1024, 127, 0xFFFFFFFF, 4096, 256 * 1024, 4096},
      {"segments shorter than a page", 2048 * 1024, 64, 2048, 0, 128 * 1024, 4096},
      {"nothing in sysfs", 0, 0, 0, 0, 128 * 1024, 4096},
      {"granularity of 12 KiB", 2048 * 1024, 127, 0xFFFFFFFF, 3 * 4096, 42 * 3 * 4096, 4096},
      {"limit not a whole number of pages", 130 * 1024, 0, 0, 0, 128 * 1024, 4096},
      {"granularity above the limit", 64 * 1024, 0, 0, 128 * 1024, 64 * 1024, 4096},
      // A kernel with 64 KiB pages (arm64, ppc64): each segment maps a 64 KiB page.
      {"64 KiB pages, 2 MiB limit, 127 segments", 2048 * 1024, 127, 0xFFFFFFFF, 4096, 2048 * 1024, 64 * 1024},
      {"64 KiB pages, 16 segments", 2048 * 1024, 16, 0xFFFFFFFF, 0, 1024 * 1024, 64 * 1024},
      {"64 KiB pages, limit not a whole number of pages", 200 * 1024, 0, 0, 0, 192 * 1024, 64 * 1024},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.queue);
    DriveEntry drive;
    drive.maxTransferBytes = c.maxTransferBytes;
    drive.maxSegments = c.maxSegments;
    drive.maxSegmentBytes = c.maxSegmentBytes;
    EXPECT_EQ(NvmePieceLimit(drive, c.pageSize, c.granularityBytes), c.piece);
  }
}

}  // namespace
}  // namespace flox::platform::linux_
