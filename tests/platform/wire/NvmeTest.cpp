// The NVMe identify records against the bytes a controller answers: the simulated
// controller fills them through the records, and each field lands where a controller's
// identify data has it.
#include "platform/wire/Nvme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/StorageStack.h"
#include "platform/sim/SimNvmeController.h"

namespace flox::platform {
namespace {

// Sends one identify command to the simulated controller and returns its 4096-byte answer. The
// buffer starts as 0xEE, so a byte the controller leaves unwritten cannot pass for a zero.
std::vector<std::uint8_t> Identify(sim::SimNvmeController& controller, std::uint32_t nsid, std::uint32_t cns) {
  std::vector<std::uint8_t> data(4096, 0xEE);
  sim::NvmeCommand command {};
  // Indexes are command dwords: the Identify opcode in dword 0, the namespace in dword 1, and in
  // dword 10 the structure wanted, 1 for the controller and 0 for a namespace.
  command[0] = 0x06;
  command[1] = nsid;
  command[10] = cns;
  EXPECT_EQ(controller.Admin(command, data).status, 0);
  return data;
}

TEST(NvmeWire, IdentifyControllerFieldsSitWhereTheControllerPutsThem) {
  sim::NvmeControllerSetup setup;
  setup.model = "Varnex QC501";
  setup.serial = "VXM1";
  setup.firmware = "M5A10R03";
  setup.slotCount = 3;
  setup.activatesWithoutReset = true;
  setup.granularity = 8192;
  setup.apstSupported = true;
  sim::SimNvmeController controller(setup);
  const std::vector<std::uint8_t> data = Identify(controller, 0, 1);
  // The serial field is 20 bytes wide, so the four characters are followed by 16 spaces.
  EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 24), "VXM1                ");
  EXPECT_EQ(std::string(data.begin() + 24, data.begin() + 36), "Varnex QC501");
  EXPECT_EQ(data[36], ' ');
  EXPECT_EQ(std::string(data.begin() + 64, data.begin() + 72), "M5A10R03");
  // Bits 1 to 3 hold the slot count, 3 << 1 = 0x06, and bit 4 adds 0x10 for activation without
  // reset.
  EXPECT_EQ(data[260], 0x16) << "three slots, activation without reset";
  EXPECT_EQ(data[265], 0x01) << "APST";
  EXPECT_EQ(data[319], 0x02) << "8 KiB in 4 KiB units";
  const std::array<std::uint8_t, 4> oneNamespace {1, 0, 0, 0};
  EXPECT_TRUE(std::equal(oneNamespace.begin(), oneNamespace.end(), data.begin() + 516));
  EXPECT_EQ(wire::NvmeFirmwareSlotCount(data[offsetof(wire::NvmeIdentifyController, Frmw)]), 3u);
}

TEST(NvmeWire, IdentifyNamespaceGivesSizeAndBlockFormat) {
  sim::NvmeControllerSetup setup;
  // The count needs more than 32 bits, so a field cut to four bytes would lose the 0x01.
  setup.sectors = 0x0123456789;
  sim::SimNvmeController controller(setup);
  const std::vector<std::uint8_t> data = Identify(controller, 1, 0);
  const std::array<std::uint8_t, 8> size {0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0};
  // Size, capacity and utilisation are separate 8-byte fields that all hold the full count here.
  for (const std::size_t at : {0u, 8u, 16u}) EXPECT_TRUE(std::equal(size.begin(), size.end(), data.begin() + at)) << at;
  EXPECT_EQ(data[26], 0) << "format 0 in use";
  EXPECT_EQ(data[130], 9) << "2^9-byte blocks in format 0";
  EXPECT_EQ(wire::NvmeLbaDataSizeShiftOffset(0), 130u);
  // The format is the low four bits, 0x13 & 0x0F = 3. Entries are 4 bytes from offset 128 with the
  // shift in their third byte: 128 + 3 * 4 + 2 = 142.
  EXPECT_EQ(wire::NvmeLbaDataSizeShiftOffset(0x13), 142u) << "format 3; the upper bits of FLBAS are not the format";
}

TEST(NvmeWire, StatusWordsFailByTypeOrCode) {
  // The code sits above the phase bit and the type above the code: (1 << 9) | (0x09 << 1) =
  // 0x0212.
  EXPECT_EQ(wire::MakeNvmeStatusWord(1, 0x09), 0x0212);
  // Only bits outside type and code are set here. The next two words set one bit each, the top of
  // the code and the bottom of the type.
  EXPECT_FALSE(wire::NvmeStatusWordFailed(0xF001));
  EXPECT_TRUE(wire::NvmeStatusWordFailed(0x0100));
  EXPECT_TRUE(wire::NvmeStatusWordFailed(0x0200));
  EXPECT_TRUE(win32::IsNvmeStatusError(win32::NvmeStatusError(0x0212)));
  EXPECT_FALSE(win32::IsNvmeStatusError(win32::kIoDevice));
}

}  // namespace
}  // namespace flox::platform
