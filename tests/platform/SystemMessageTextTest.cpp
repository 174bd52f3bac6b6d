// The reason of a failure in the system's words: the codes the storage stacks report have a
// text of one line; a code the system does not know has none.
#include "platform/SystemMessage.h"

#include <gtest/gtest.h>

#include "platform/StorageStack.h"

namespace flox::platform {
namespace {

TEST(SystemMessageText, EveryCodeTheStorageStacksReportHasOneLineOfText) {
  for (const std::uint32_t code :
       {win32::kInvalidFunction, win32::kFileNotFound, win32::kAccessDenied, win32::kInvalidHandle, win32::kNotReady,
        win32::kNotSupported, win32::kInvalidParameter, win32::kSemTimeout, win32::kOperationAborted, win32::kIoPending,
        win32::kIoDevice}) {
    const std::wstring text = SystemMessageText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << code;
  }
  EXPECT_TRUE(SystemMessageText(0x7FFF0001u).empty());
}

}  // namespace
}  // namespace flox::platform
