// The vendor-unique commands of the family host interfaces against simulated controllers
// that speak them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VarnexVendorMachine.h"
#include "ata/CommandErrors.h"
#include "ata/DeviceOpen.h"
#include "nvme/VarnexHostInterfaces.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

namespace sim = platform::sim;
namespace wire = platform::wire;

sim::NvmeVendorSetup Talvex() {
  sim::NvmeVendorSetup setup;
  setup.parameters.resize(1024);
  // Each dword gets a value that tells its index, so reading parameter 10 must give 1010, and a
  // read one place off would show at once. The counts of cores and dies then replace two of them.
  for (std::uint32_t i = 0; i < 1024; ++i) setup.parameters[i] = 1000 + i;
  setup.parameters[wire::kFwParameterCores] = 4;
  setup.parameters[wire::kFwParameterDies] = 16;
  setup.internalVersion = "TV3.0.1X";
  return setup;
}

sim::NvmeVendorSetup Morvin() {
  sim::NvmeVendorSetup setup = Talvex();
  setup.family = sim::NvmeVendorFamily::Morvin;
  return setup;
}

std::size_t CountOf(const std::vector<std::uint32_t>& received, std::uint32_t what) {
  return static_cast<std::size_t>(std::count(received.begin(), received.end(), what));
}

std::size_t LinesWith(const testing::TestLogFile& log, const std::string& text) {
  const std::vector<std::string> lines = log.Messages();
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

class VarnexVendorCommands : public ::testing::Test {
 protected:
  // The disk's host interface and a handle of its transport.
  struct Reach {
    CHostDiskInterface* host;
    platform::Handle handle;
    std::int32_t port;
  };
  Reach Open(int number) {
    CDiskNVMeVarnexTalvex* disk = machine_.Disk(number);
    // In-box drives are reached through the drive itself, the others through their SCSI port, to
    // match the requests of the disk's host interface. handles_ keeps the handle open until the
    // fixture goes, and releases it before machine_, which is declared earlier.
    handles_.push_back(std::make_unique<DeviceHandle>(
        disk->Transport == TRANSPORT_NVME_INBOX ? disk->OpenDriveHandle() : disk->OpenScsiPortHandle()));
    return {disk->GetHostInterface(), handles_.back()->Get(), disk->ScsiBus};
  }

  testing::VarnexVendorMachine machine_;
  std::vector<std::unique_ptr<DeviceHandle>> handles_;
};

TEST_F(VarnexVendorCommands, ParametersVersionAndCoreLayoutOnBothFamilies) {
  machine_.Attach(1, Talvex());
  machine_.Attach(2, Morvin());
  for (const int number : {1, 2}) {
    SCOPED_TRACE(number);
    const Reach drive = Open(number);
    NVMeStatusWord status = 0xFFFF;
    std::uint32_t value = 0;
    ASSERT_EQ(drive.host->NVMe_GetFwParameter(drive.handle, &status, 10, &value, drive.port), 0u);
    EXPECT_EQ(value, 1010u) << "the eleventh dword";
    EXPECT_EQ(status, 0);
    std::uint8_t version[8] = {};
    ASSERT_EQ(drive.host->NVMe_GetInternalFWVersion(drive.handle, &status, version, drive.port), 0u);
    EXPECT_EQ(std::string(version, version + 8), "TV3.0.1X");
    std::uint32_t lastCore = 99, lastDie = 99;
    // Both results are the highest index, not a count: 4 cores give 4 - 1 = 3, and 16 dies over 4
    // cores give 16 / 4 - 1 = 3. Null is accepted for the status and for the outputs not wanted.
    ASSERT_EQ(drive.host->NVMe_GetCoreAndDieInfo(drive.handle, nullptr, &lastCore, nullptr, &lastDie, drive.port), 0u);
    EXPECT_EQ(lastCore, 3u);
    EXPECT_EQ(lastDie, 3u);
  }
}

TEST_F(VarnexVendorCommands, CoreAndDieLayoutEdges) {
  struct Case {
    std::uint32_t cores, dies, lastCore, lastDie;
  };
  // Fewer dies than cores would make the last die -1; it stays at die 0.
  for (const Case& c : {Case {4, 16, 3, 3}, Case {0, 8, 0, 7}, Case {1, 0, 0, 0}, Case {4, 2, 3, 0}}) {
    SCOPED_TRACE(c.cores * 100 + c.dies);
    testing::VarnexVendorMachine machine;
    sim::NvmeVendorSetup setup = Talvex();
    // Zero cores count as one: the last core is 0, and 8 dies give 8 / 1 - 1 = 7. For 4 cores and
    // 2 dies the whole-number division 2 / 4 gives 0, as it does for no dies.
    setup.parameters[wire::kFwParameterCores] = c.cores;
    setup.parameters[wire::kFwParameterDies] = c.dies;
    machine.Attach(1, setup);
    CDiskNVMeVarnexTalvex* disk = machine.Disk(1);
    DeviceHandle handle(disk->OpenDriveHandle());
    std::uint32_t lastCore = 0, lastDie = 0;
    ASSERT_EQ(disk->GetHostInterface()->NVMe_GetCoreAndDieInfo(handle.Get(), nullptr, &lastCore, nullptr, &lastDie, -1),
              0u);
    EXPECT_EQ(lastCore, c.lastCore);
    EXPECT_EQ(lastDie, c.lastDie);
  }
}

TEST_F(VarnexVendorCommands, VendorCommandsNeedTheFirmwareModeTheAccessValuesOpen) {
  sim::NvmeVendorSetup setup = Talvex();
  setup.access14 = 0x12345678;  // a controller that wants other values than the interface has
  auto vendor = machine_.Attach(1, setup);
  const Reach drive = Open(1);
  testing::TestLogFile log;
  NVMeStatusWord status = 0;
  std::uint32_t value = 0;
  // The vendor command depends on the firmware mode, which this controller does not enter for the
  // interface's default values; the call reports that as a nonzero result and a failed status.
  EXPECT_NE(drive.host->NVMe_GetFwParameter(drive.handle, &status, 10, &value, drive.port), 0u);
  EXPECT_TRUE(NvmeStatusFailed(status));
  EXPECT_FALSE(vendor->engineerMode());
  // The failure may be logged, but neither of these two hexadecimal values may appear in a line.
  for (const std::string& line : log.Messages()) {
    EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
    EXPECT_EQ(line.find("3C5A0F96"), std::string::npos) << line;
  }

  // Interfaces made with the controller's values get through.
  CNVMeVarnexTalvexWinInBox configured(NvmeFwModeAccess {wire::kFactoryFwModeAccess13, 0x12345678});
  // The same open handle serves a second interface, since the access values belong to the
  // interface object and not to the handle.
  EXPECT_EQ(configured.NVMe_GetFwParameter(drive.handle, &status, 10, &value, drive.port), 0u);
  EXPECT_EQ(value, 1010u);
}

// A Talvex controller has no vendor mode: its commands go without a bracket, and so without
// the refusal line that a request for the vendor mode itself still gets.
TEST_F(VarnexVendorCommands, TalvexCommandsGoWithoutAVendorModeBracketOrItsRefusalLines) {
  auto vendor = machine_.Attach(1, Talvex());
  const Reach drive = Open(1);
  testing::TestLogFile log;
  std::vector<std::uint8_t> map(4096);
  NVMeStatusWord status = 0xFFFF;
  ASSERT_EQ(drive.host->NVMe_GetDefectMap(drive.handle, &status, 0, 0, map.data(), 4096, drive.port), 0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CountOf(vendor->received(), wire::kVuReadDefectMap), 1u);
  EXPECT_EQ(LinesWith(log, "Not supported"), 0u);
  // The call returns 0 although the mode is not supported; the log line is the sign of it.
  EXPECT_EQ(drive.host->NVMe_SetVuMode(drive.handle, drive.port, true, nullptr), 0u);
  EXPECT_EQ(LinesWith(log, "CNVMeVarnexTalvexWinInBox::NVMe_SetVuMode-170][INBOX] Not supported"), 1u);
}

TEST_F(VarnexVendorCommands, ABracketWhoseVendorModeFailsSendsNothingElse) {
  sim::NvmeVendorSetup setup = Morvin();
  setup.refusesVendorMode = true;
  auto vendor = machine_.Attach(2, setup);
  const Reach drive = Open(2);
  std::vector<std::uint8_t> map(4096);
  NVMeStatusWord status = 0;
  // The refusal of the switch: command sequence error.
  EXPECT_EQ(drive.host->NVMe_GetDefectMap(drive.handle, &status, 0, 0, map.data(), 4096, drive.port),
            platform::win32::NvmeStatusError(sim::NvmeStatus(0, 0x0C)));
  // The read must not go out once the switch has failed, as the controller would get it outside
  // the vendor mode.
  EXPECT_EQ(CountOf(vendor->received(), wire::kVuReadDefectMap), 0u);
  // Only the attempts to switch it on: within the firmware-mode command and before the read.
  EXPECT_EQ(CountOf(vendor->received(), wire::kVuSetVendorMode), 2u);
  EXPECT_FALSE(vendor->vendorMode());
}

TEST_F(VarnexVendorCommands, MorvinWorksInsideItsVendorModeAndLeavesIt) {
  auto vendor = machine_.Attach(2, Morvin());
  const Reach drive = Open(2);
  std::uint32_t value = 0;
  NVMeStatusWord status = 0;
  ASSERT_EQ(drive.host->NVMe_GetFwParameter(drive.handle, &status, 4, &value, drive.port), 0u);
  // Index 4 holds the core count, which Talvex() set to 4 in place of 1004.
  EXPECT_EQ(value, 4u);
  EXPECT_TRUE(vendor->engineerMode());
  // Vendor mode is left again after the command, while the firmware mode opened by the access
  // values stays on.
  EXPECT_FALSE(vendor->vendorMode());
}

TEST_F(VarnexVendorCommands, VendorLogIsReadInPiecesWithProgress) {
  sim::NvmeVendorSetup setup = Talvex();
  for (std::size_t i = 0; i < 9000; ++i) setup.vuLog.push_back(static_cast<std::uint8_t>(i * 7));
  auto vendor = machine_.Attach(1, setup);
  const Reach drive = Open(1);
  struct Case {
    std::uint32_t total;
    std::size_t pieces;
  };
  // Pieces hold at most 4096 bytes: 4097 needs a second one for a single byte, 8192 fills two
  // exactly without an empty third, and 0 sends no read at all.
  for (const Case& c : {Case {4097, 2}, Case {0, 0}, Case {8192, 2}}) {
    SCOPED_TRACE(c.total);
    const std::size_t before = CountOf(vendor->received(), wire::kVuReadLog);
    // The 16 extra bytes of 0xEE are a guard zone that shows a write past the total, for example a
    // last piece of 4096 bytes copied whole.
    std::vector<std::uint8_t> destination(c.total + 16, 0xEE);
    // The vector reaches the callback through its context pointer, so it must outlive the read. It
    // collects running totals, the last of which equals the requested size.
    std::vector<std::uint32_t> progress;
    VuLogProgress report {
        [](void* context, std::uint32_t done) { static_cast<std::vector<std::uint32_t>*>(context)->push_back(done); },
        &progress};
    NVMeStatusWord status = 0;
    ASSERT_EQ(drive.host->NVMe_ReadVuLog(drive.handle, &status, 1, 2, c.total, destination.data(), report, drive.port),
              0u);
    EXPECT_EQ(CountOf(vendor->received(), wire::kVuReadLog) - before, c.pieces);
    EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + c.total, setup.vuLog.begin()));
    // Nothing past the total is written.
    EXPECT_TRUE(
        std::all_of(destination.begin() + c.total, destination.end(), [](std::uint8_t b) { return b == 0xEE; }));
    // back() on an empty vector is undefined, and a total of 0 reports no progress.
    if (c.pieces != 0) {
      EXPECT_EQ(progress.back(), c.total);
    }
    EXPECT_EQ(progress.size(), c.pieces);
  }
}

TEST_F(VarnexVendorCommands, TalvexRstSetFeatureWithFlagTwoIsTheStandardCommandInTheBracket) {
  // The RST Talvex class, on the RST drive whose controller is told to act as a Talvex.
  machine_.Attach(2, Talvex());
  const Reach drive = Open(2);
  CNVMeVarnexTalvexWinIRST talvex;
  testing::TestLogFile log;
  NVMeStatusWord status = 0xFFFF;
  std::uint32_t dword0 = 0;
  std::vector<std::uint8_t> table(4096);
  // Feature 0x0C with value 0 switches autonomous power state transitions off. The final 2 is the
  // flag that picks the standard command.
  ASSERT_EQ(talvex.NVMe_SetFeature(drive.handle, &status, 0x0C, 0, 0, table.data(), &dword0, drive.port, 2), 0u);
  EXPECT_EQ(status, 0);
  CHostNVMeDiskInterfaceWinIRST standard;
  // Starts at 1, so the 0 expected below has to come from the read.
  std::uint32_t enabled = 1;
  ASSERT_EQ(standard.NVMe_GetFeature(drive.handle, 0x0C, 0, &enabled, table.data(), drive.port), 0u);
  EXPECT_EQ(enabled, 0u) << "APST switched off by the standard Set Features";
  EXPECT_EQ(LinesWith(log, "Not Supported Feature"), 0u) << "a Talvex controller has no vendor mode to switch";
}

}  // namespace
}  // namespace flox
