// How much memory a whole silent run needs: the firmware image is held at most twice at any
// moment (the tool's copy and its staging buffer), however many drives the run updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/ProcessState.h"
#include "memory/LiveHeap.h"
#include "platform/Platform.h"

namespace flox {
namespace {

using testing::AppTest;
using testing::DriveText;

using PeakMemory = AppTest;

TEST_F(PeakMemory, ATwentyDriveSilentRunHoldsTheImageAtMostTwiceAtAnyMoment) {
  std::vector<DriveText> drives;
  for (int number = 0; number < 20; ++number) drives.emplace_back(number, "SN" + std::to_string(number));
  Load(testing::MachineJson(drives));
  // Every drive is a 2.5-inch one and takes this image.
  const auto image = static_cast<std::int64_t>(platform::Resources().FindResource(134, L"FWBinary").size());
  ASSERT_GT(image, 0);

  SilentMode() = 1;
  testing::ResetHeapPeak();
  const std::int64_t before = testing::LiveHeapBytes();
  StartUp(L"/s");
  const std::int64_t peak = testing::PeakHeapBytes() - before;

  RecordProperty("peak_bytes", std::to_string(peak));
  ASSERT_EQ(ResultLines().size(), drives.size());
  EXPECT_EQ(ExitCode(), kExitAllUpdated);
  EXPECT_LT(peak, 2 * image + 8 * 1024 * 1024) << "peak " << peak << " bytes for an image of " << image;
}

}  // namespace
}  // namespace flox
