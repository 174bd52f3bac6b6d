// The PPID rewrite over the Linux storage stack with the kernel scripted: a read of the
// PPID log that the kernel failed must stop the rewrite before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ata/CommandErrors.h"
#include "disk/DiskSataBase.h"
#include "platform/Platform.h"
#include "platform/linux/StackOnWorkstation.h"
#include "support/TestLogFile.h"

namespace flox::testing {
namespace {

using platform::linux_::testing::ExpectedSgIo;
using platform::linux_::testing::kAnyBuffer;
using platform::linux_::testing::kReadWrite;
using platform::linux_::testing::SgIoAnswer;

using PpidOverLinuxStack = platform::linux_::testing::StackOnWorkstation;

TEST_F(PpidOverLinuxStack, AFailedPpidReadIsNotFollowedByAPpidWrite) {
  TestLogFile log;
  platform::ScopedServices installed {platform::Services {.storage = &stack_}};
  CDiskSataBase disk;
  disk.PhysicalDriveNo = 1;  // /dev/sda
  disk.Transport = TRANSPORT_ATA_PT;

  // READ LOG EXT of page 0 of log 9Ah, answered with ABORTED COMMAND and registers that
  // show DRQ without ERR, every byte counted as moved: the page may be all zeros.
  calls_.ExpectOpen("/dev/sda", kReadWrite, kFd);
  calls_.ExpectSgIo(
      kFd,
      ExpectedSgIo {SG_DXFER_FROM_DEV,
                    {0x85, 0x09, 0x0E, 0, 0, 0, 1, 0, 0x9A, 0, 0, 0, 0, 0x40, 0x2F, 0},
                    512,
                    kAnyBuffer,
                    10'000,
                    32},
      SgIoAnswer {0, 0x02, 0, 0x08, 0, {0x72, 0x0B, 0x00, 0x00, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
                                        0x00, 0x00, 0x01, 0x00, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x40, 0x58}});
  calls_.ExpectClose(kFd);

  EXPECT_FALSE(disk.NORDA_Set_ePPID(L"A02"));
  EXPECT_EQ(log.Messages(), (std::vector<std::string> {"CMD(002f) FAIL!! : ErrorCode(4),GetLastError(1117)"}));
}

}  // namespace
}  // namespace flox::testing
