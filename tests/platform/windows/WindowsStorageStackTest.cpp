// The storage stack on the Win32 API: handles, failures with the system's own error codes,
// and the logical-drive list.
#include "platform/windows/WindowsStorageStack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/windows/Win32.h"
#include "platform/wire/DiskExtents.h"

namespace flox::platform::windows {
namespace {

TEST(WindowsStorageStack, AMissingDeviceGivesTheInvalidHandleAndTheSystemsReason) {
  WindowsStorageStack stack;
  // Drive number 99 is taken as one no machine has, so opening it must fail.
  EXPECT_EQ(stack.Open(L"\\\\.\\PhysicalDrive99", Access::ReadWrite, false), kInvalidHandle);
  // Which code comes back is left open here; the ordinary path below pins one exactly.
  EXPECT_NE(stack.LastError(), win32::kSuccess);
  // The folder is missing as well as the file, so Windows reports the path as not found; with just
  // the file missing it would be ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(stack.Open(L"C:\\no-such-folder\\no-such-file", Access::ReadOnly, true), kInvalidHandle);
  EXPECT_EQ(stack.LastError(), static_cast<std::uint32_t>(ERROR_PATH_NOT_FOUND));
}

TEST(WindowsStorageStack, AControlCodeTheHandleDoesNotKnowFailsWithTheSystemsCode) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / L"flox-stack-test.bin";
  // The unnamed stream is destroyed at the end of this statement, so the data is written and the
  // file closed before Open.
  std::ofstream(file) << "data";
  WindowsStorageStack stack;
  for (const bool overlapped : {false, true}) {
    const Handle handle = stack.Open(file.wstring(), Access::ReadOnly, overlapped);
    ASSERT_NE(handle, kInvalidHandle);
    wire::VolumeDiskExtents extents {};
    Overlapped request {};
    const IoResult result = stack.DeviceIoControl(handle, ioctl::kVolumeGetVolumeDiskExtents, nullptr, 0, &extents,
                                                  sizeof extents, overlapped ? &request : nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.lastError, win32::kSuccess);
    // Even on an overlapped handle the refusal must come back at once, not as a request still
    // under way.
    EXPECT_NE(result.lastError, win32::kIoPending);
    EXPECT_FALSE(request.pending);
    // A request that never went pending cannot be waited for.
    std::uint32_t bytes = 1;
    std::uint32_t error = 0;
    // bytes starts at 1, so the zero checked next must have been written by Wait.
    EXPECT_EQ(stack.Wait(handle, request, 10, bytes, error), WaitResult::Failed);
    EXPECT_EQ(bytes, 0u);
    stack.CancelAndWait(handle, request);
    // The file is removed after the loop, and an open handle could keep Windows from deleting it.
    stack.Close(handle);
  }
  std::filesystem::remove(file);
}

TEST(WindowsStorageStack, TheLogicalDrivesAreRootsOfFourCharacters) {
  WindowsStorageStack stack;
  const std::wstring drives = stack.LogicalDriveStrings();
  ASSERT_FALSE(drives.empty());
  // A root is a letter, colon, backslash and null, so C and D give 8 characters; the list's own
  // closing null would make it 9.
  ASSERT_EQ(drives.size() % 4, 0u);
  bool hasC = false;
  for (std::size_t i = 0; i < drives.size(); i += 4) {
    // The explicit length keeps the null in the expected string, which would otherwise end after
    // the backslash.
    EXPECT_EQ(drives.substr(i + 1, 3), std::wstring(L":\\\0", 3));
    hasC = hasC || drives[i] == L'C';
  }
  EXPECT_TRUE(hasC);
}

}  // namespace
}  // namespace flox::platform::windows
