// The scripted stack is what the command and request tests trust to notice a wrong call;
// these check that it does.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/ScriptedStorageStack.h"

namespace flox::testing {
namespace {

using platform::Access;
namespace ioctl = platform::ioctl;

// Each test plays a short script on the stack and checks its reaction. Where the stack should
// complain, EXPECT_NONFATAL_FAILURE catches the complaint: it passes if its statement raises
// exactly one non-fatal failure containing the given text. A call that is wrong or extra is
// reported as it arrives, while one that was never made is reported when the stack goes out of
// scope, so this test builds its stack inside the checked statement.
TEST(ScriptedStorageStack, ACallThatNeverCameFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedStorageStack stack;
        stack.ExpectClose(3);
      },
      "never made: Close(3)");
}

TEST(ScriptedStorageStack, AnExtraCallFailsTheTestAndIsRefused) {
  ScriptedStorageStack stack;
  platform::Handle handle = 0;
  EXPECT_NONFATAL_FAILURE(handle = stack.Open(L"\\\\.\\Scsi0:", Access::ReadWrite, false), "after the script ended");
  // The handle starts at 0, so the invalid value can have come only from the refused call.
  EXPECT_EQ(handle, platform::kInvalidHandle);
}

TEST(ScriptedStorageStack, AnOpenOfAnotherPathOrModeFailsTheTest) {
  ScriptedStorageStack stack;
  stack.ExpectOpen(L"\\\\.\\PhysicalDrive1", Access::ReadWrite, true, 5);
  // Path and access match the script; the overlapped flag alone differs, and the message must name
  // it.
  EXPECT_NONFATAL_FAILURE(stack.Open(L"\\\\.\\PhysicalDrive1", Access::ReadWrite, false), "overlapped");
}

TEST(ScriptedStorageStack, DifferentInputBytesFailTheTestButIgnoredBytesMayDiffer) {
  std::vector<std::uint8_t> input {1, 2, 3, 4};
  {
    ScriptedStorageStack stack;
    // Against the input 1, 2, 3, 4 this script differs at bytes 2 and 3. Byte 3 is ignored, so
    // byte 2 is the one reported.
    stack.ExpectIoctl(5, ioctl::kScsiMiniport).WithInput({1, 2, 9, 9}).IgnoringInput(3, 1);
    EXPECT_NONFATAL_FAILURE(stack.DeviceIoControl(5, ioctl::kScsiMiniport, input.data(), 4, input.data(), 4, nullptr),
                            "differs first at byte 2");
  }
  ScriptedStorageStack stack;
  // Byte 3 still differs (4 against 9) but is ignored. Input and output share one buffer, so the
  // scripted write turns input[1] from 2 into 7.
  stack.ExpectIoctl(5, ioctl::kScsiMiniport).WithInput({1, 2, 3, 9}).IgnoringInput(3, 1).Writes(1, {7}).Succeeds(4);
  const platform::IoResult result =
      stack.DeviceIoControl(5, ioctl::kScsiMiniport, input.data(), 4, input.data(), 4, nullptr);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.bytesReturned, 4u);
  EXPECT_EQ(input[1], 7);
}

TEST(ScriptedStorageStack, APendingAnswerIsCompletedByTheScriptedWait) {
  ScriptedStorageStack stack;
  stack.ExpectIoctl(5, ioctl::kAtaPassThroughDirect).WithOverlapped().AnswersPending(42);
  stack.ExpectWait(5, 10000, platform::WaitResult::TimedOut, 0, 0);
  stack.ExpectCancelAndWait(5);
  platform::Overlapped overlapped;
  const platform::IoResult result =
      stack.DeviceIoControl(5, ioctl::kAtaPassThroughDirect, nullptr, 0, nullptr, 0, &overlapped);
  EXPECT_EQ(result.lastError, platform::win32::kIoPending);
  EXPECT_TRUE(overlapped.pending);
  EXPECT_EQ(overlapped.request, 42u);
  std::uint32_t bytes = 1;
  std::uint32_t lastError = 1;
  EXPECT_EQ(stack.Wait(5, overlapped, 10000, bytes, lastError), platform::WaitResult::TimedOut);
  stack.CancelAndWait(5, overlapped);
  // The timed-out wait does not finish the request; the cancel has to leave it no longer pending.
  EXPECT_FALSE(overlapped.pending);
  EXPECT_TRUE(stack.Done());
}

}  // namespace
}  // namespace flox::testing
