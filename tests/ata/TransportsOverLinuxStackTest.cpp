// The request layer and the command objects over the Linux storage stack, with the kernel
// scripted: a command the kernel timed out reaches them as a timeout, exactly as on
// Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ata/AtaCommands.h"
#include "ata/CmdParam.h"
#include "ata/IoctlWin32.h"
#include "platform/Platform.h"
#include "platform/linux/StackOnWorkstation.h"
#include "support/TestLogFile.h"

namespace flox::testing {
namespace {

using platform::linux_::testing::ExpectedSgIo;
using platform::linux_::testing::kReadWrite;
using platform::linux_::testing::SgIoAnswer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kHostTimedOut = 0x03;  // DID_TIME_OUT

// IDENTIFY DEVICE as each route puts it into ATA PASS-THROUGH(16): the kernel's own route
// asks for registers only without data, the SCSI pass-through route always.
const Bytes kIdentifyOverAta {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0};
const Bytes kIdentifyOverSat {0x85, 0x08, 0x2E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0};

struct Route {
  const char* name;
  std::int32_t transport;
  const Bytes& cdb;
  std::uint8_t senseBytes;
};
const Route kRoutes[] = {{"ATA pass-through", TRANSPORT_ATA_PT, kIdentifyOverAta, 32},
                         {"SCSI pass-through with SAT", TRANSPORT_SCSI_SAT, kIdentifyOverSat, 64}};

class OverLinuxStack : public platform::linux_::testing::StackOnWorkstation {
 protected:
  // Physical drive 1 is /dev/sda in the workstation fixture.
  void ExpectTimedOutIdentify(const Route& route, const void* buffer) {
    calls_.ExpectOpen("/dev/sda", kReadWrite, kFd);
    calls_.ExpectSgIo(kFd, ExpectedSgIo {SG_DXFER_FROM_DEV, route.cdb, 512, buffer, 10'000, route.senseBytes},
                      SgIoAnswer {0, 0x00, kHostTimedOut});
    calls_.ExpectClose(kFd);
  }

  TestLogFile log_;
  platform::ScopedServices installed_ {platform::Services {.storage = &stack_}};
};

TEST_F(OverLinuxStack, ARequestTheKernelTimedOutIsTheRequestLayersTimeout) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    CCMD_Param request;
    request.transport = route.transport;
    request.physicalDriveNo = 1;
    ASSERT_TRUE(request.PrepareAtaRecord());
    platform::wire::AtaPassThroughDirect& record = *request.ataRecord;
    record.AtaFlags = platform::wire::kAtaFlagsDataIn;
    record.TimeOutValue = 10;
    record.CurrentTaskFile[platform::wire::kTfCount] = 1;
    record.CurrentTaskFile[platform::wire::kTfDevice] = 0x40;
    record.CurrentTaskFile[platform::wire::kTfCommand] = 0xEC;
    ExpectTimedOutIdentify(route, record.DataBuffer);

    CIOCTLWin32 device;
    EXPECT_EQ(device.SendRequest(request), CMD_ERR_TIMEOUT);
    if (route.transport == TRANSPORT_ATA_PT) {  // the SAT route records only open failures
      EXPECT_EQ(request.resultCode, CMD_ERR_TIMEOUT);
      EXPECT_EQ(request.win32Error, 997) << "ERROR_IO_PENDING";
    }
  }
}

// A command object does not wait on its own: the call fails with ERROR_SEM_TIMEOUT, an
// I/O control failure, as the simulated machine answers it.
TEST_F(OverLinuxStack, ACommandTheKernelTimedOutIsAnIoControlFailureWithTheSemaphoreTimeout) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    CSataAtaIdentify identify;
    identify.SetPhysicalDriveNo(1);
    identify.SetTransport(route.transport);
    std::uint32_t length = 0;
    ExpectTimedOutIdentify(route, identify.GetDataBuffer(length));

    EXPECT_EQ(identify.Execute(), 0);
    EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_IOCTL);
    EXPECT_EQ(identify.GetWin32Error(), 121) << "ERROR_SEM_TIMEOUT";
  }
  EXPECT_EQ(log_.Messages(), std::vector<std::string>(2, "CMD(00ec) FAIL!! : ErrorCode(4),GetLastError(121)"));
}

}  // namespace
}  // namespace flox::testing
