// The NVMe factory: the class for a model number (model codes, then the part number), and
// the fields it fills from Identify controller data.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "discovery/NvmeDiskFactory.h"
#include "nvme/DiskNVMeVarnex.h"

namespace flox {
namespace {

struct ClassCase {
  const wchar_t* model;
  NvmeDiskClass expected;
};

TEST(NvmeDiskFactory, TheModelNumberChoosesTheClass) {
  const ClassCase cases[] = {
      {L"Varnex QP105 512GB", NvmeDiskClass::Quillon},
      {L"Talvex", NvmeDiskClass::Talvex},
      {L"QC411", NvmeDiskClass::Morvin},
      {L"QP501", NvmeDiskClass::MorvinPlus},
      {L"QC511", NvmeDiskClass::MorvinPlusQP511},
      {L"QP611", NvmeDiskClass::Morvin2},
      {L"VarnexSSD 1TB", NvmeDiskClass::Morvin},
      {L"varnexssd", NvmeDiskClass::Base},  // letter case counts
      {L"Other NVMe", NvmeDiskClass::Base},
      // Part numbers: generation at +11 and controller at +13 after QNT or QNR...
      {L"QNT256AB1CDG-L9Z", NvmeDiskClass::MorvinPlus},
      {L"QNT256AB1CDI-L9Z", NvmeDiskClass::MorvinPlusQP511},
      {L"QNR256AB1CDG-59Z", NvmeDiskClass::Quillon},
      {L"QNR256AB1CDG-69Z", NvmeDiskClass::Talvex},
      {L"QNT256AB1CDK-C9Z", NvmeDiskClass::Morvin2},
      // ...or at +4 and +5 after QNC.
      {L"QNC1M8", NvmeDiskClass::Morvin},
      {L"QNC1AL", NvmeDiskClass::MorvinPlusQP511},
      {L"QNC1ML", NvmeDiskClass::MorvinPlus},
      // Positions past the end match nothing; "QN" without a prefix is the base class.
      {L"QNT256", NvmeDiskClass::Base},
      {L"QNC1", NvmeDiskClass::Base},
      {L"QNX", NvmeDiskClass::Base},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(ChooseNvmeDiskClass(c.model), c.expected) << std::wstring(c.model).size() << " chars";
  }
}

TEST(NvmeDiskFactory, TheDiskTakesItsTextsFromTheIdentifyDataAndItsAddressFromTheRecord) {
  std::array<std::uint8_t, 4096> identify {};
  std::memcpy(identify.data() + 4, "  SN123   ", 10);
  std::memcpy(identify.data() + 24, "Varnex QC401\0QP100", 18);  // ends at the zero byte
  std::memcpy(identify.data() + 64, "1.2.0   ", 8);
  DiskScanInfo info;
  info.PhysicalDriveNo = -1;
  info.ScsiPort = 2;
  info.ScsiBus = 3;
  info.Transport = 4;
  info.BusType = 17;
  info.IdentifyData = identify.data();
  info.IdentifyDataSize = identify.size();
  std::unique_ptr<CDisk> disk = CreateNVMeDisk(info);
  ASSERT_NE(dynamic_cast<CDiskNVMeVarnexMorvin*>(disk.get()), nullptr);
  EXPECT_EQ(disk->GetModelName(), L"Varnex QC401");
  EXPECT_EQ(disk->GetSerialNumber(), L"SN123");
  EXPECT_EQ(disk->GetFirmwareRev(), L"1.2.0");
  EXPECT_EQ(disk->Transport, 4);
  EXPECT_EQ(disk->ProtocolFamily, 1);
  EXPECT_EQ(disk->FormFactor, 7);
  EXPECT_EQ(disk->ScsiBus, 3);
  EXPECT_EQ(disk->CustomerCode, 0);
  EXPECT_NE(static_cast<CDiskNVMeBase*>(disk.get())->GetHostInterface(), nullptr);
}

}  // namespace
}  // namespace flox
