// The NVMe factory: the disk class of the model number's catalog row (model codes, then the
// part number), and the fields it fills from Identify controller data.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>
#include <typeindex>

#include "discovery/NvmeDiskFactory.h"
#include "nvme/DiskNVMeVarnex.h"

namespace flox {
namespace {

std::unique_ptr<CDisk> DiskNamed(std::string_view model) {
  std::array<std::uint8_t, 4096> identify {};
  std::memcpy(identify.data() + 24, model.data(), model.size());
  DiskScanInfo info;
  info.Transport = 3;
  info.IdentifyData = identify.data();
  info.IdentifyDataSize = identify.size();
  return CreateNVMeDisk(info);
}

struct ClassCase {
  const char* model;
  std::type_index expected;
};

TEST(NvmeDiskFactory, TheModelNumberChoosesTheClass) {
  const ClassCase cases[] = {
      {"Varnex QP105 512GB", typeid(CDiskNVMeVarnexQuillon)},
      {"Talvex", typeid(CDiskNVMeVarnexTalvex)},
      {"QC411", typeid(CDiskNVMeVarnexMorvin)},
      {"Varnex QP411 1TB", typeid(CDiskNVMeVarnexMorvin)},
      {"QP501", typeid(CDiskNVMeVarnexMorvinPlus)},
      {"QC511", typeid(CDiskNVMeVarnexMorvinPlusQP511)},
      {"QP611", typeid(CDiskNVMeVarnexMorvin2)},
      {"VarnexSSD 1TB", typeid(CDiskNVMeVarnexMorvin)},
      {"varnexssd", typeid(CDiskNVMeBase)},  // letter case counts
      {"Other NVMe", typeid(CDiskNVMeBase)},
      // Part numbers: generation at +11 and controller at +13 after QNT or QNR...
      {"QNT256AB1CDG-L9Z", typeid(CDiskNVMeVarnexMorvinPlus)},
      {"QNT256AB1CDI-L9Z", typeid(CDiskNVMeVarnexMorvinPlusQP511)},
      {"QNR256AB1CDG-59Z", typeid(CDiskNVMeVarnexQuillon)},
      {"QNR256AB1CDG-69Z", typeid(CDiskNVMeVarnexTalvex)},
      {"QNT256AB1CDK-C9Z", typeid(CDiskNVMeVarnexMorvin2)},
      // ...or at +4 and +5 after QNC.
      {"QNC1M8", typeid(CDiskNVMeVarnexMorvin)},
      {"QNC1AL", typeid(CDiskNVMeVarnexMorvinPlusQP511)},
      {"QNC1ML", typeid(CDiskNVMeVarnexMorvinPlus)},
      // Positions past the end match nothing; "QN" without a prefix is the base class.
      {"QNT256", typeid(CDiskNVMeBase)},
      {"QNC1", typeid(CDiskNVMeBase)},
      {"QNX", typeid(CDiskNVMeBase)},
  };
  for (const ClassCase& c : cases) {
    const std::unique_ptr<CDisk> disk = DiskNamed(c.model);
    EXPECT_EQ(std::type_index(typeid(*disk)), c.expected) << c.model;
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
