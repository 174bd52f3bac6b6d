// The maker's NVMe classes: model types and product identifiers from the model name, and
// what a disk without its host interface answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nvme/DiskNVMeVarnex.h"
#include "nvme/VarnexNvmeIds.h"

namespace flox {
namespace {

template <class Disk>
std::unique_ptr<CDiskNVMeBase> Named(const wchar_t* name) {
  auto disk = std::make_unique<Disk>();
  disk->SetModelName(name);
  return disk;
}

struct TypeCase {
  std::unique_ptr<CDiskNVMeBase> disk;
  const wchar_t* type;
  std::int32_t productId;
};

TEST(NvmeDiskClasses, ModelTypeAndProductIdentifierFollowTheModelName) {
  std::vector<TypeCase> cases;
  cases.push_back({Named<CDiskNVMeBase>(L"QP401"), L"UNKNOWN", 0xFFFF});
  cases.push_back({Named<CDiskNVMeVarnexTalvex>(L"anything"), L"QP301", varnex_ids::kTalvex});
  cases.push_back({Named<CDiskNVMeVarnexQuillon>(L"Varnex QP105 256GB"), L"QP105", 0xFFFF});
  cases.push_back({Named<CDiskNVMeVarnexQuillon>(L"QN"), L"Quillon", 0xFFFF});
  // The first rule that matches decides: QC401 comes before QP401.
  cases.push_back({Named<CDiskNVMeVarnexMorvin>(L"QP401 QC401"), L"QC401", varnex_ids::kMorvinFirst});
  cases.push_back({Named<CDiskNVMeVarnexMorvin>(L"QP411"), L"QP411", varnex_ids::kMorvinSecond});
  cases.push_back({Named<CDiskNVMeVarnexMorvin>(L"QNT512"), L"QP401", varnex_ids::kMorvinFirst});
  cases.push_back({Named<CDiskNVMeVarnexMorvin>(L"QNR512"), L"QC401", varnex_ids::kMorvinFirst});
  // "QN" without one of the three prefixes falls through to the family name.
  cases.push_back({Named<CDiskNVMeVarnexMorvin>(L"QNX512"), L"Morvin", varnex_ids::kMorvinSecond});
  cases.push_back({Named<CDiskNVMeVarnexMorvinPlus>(L"QC511"), L"QC511", varnex_ids::kMorvinPlusSecond});
  cases.push_back({Named<CDiskNVMeVarnexMorvinPlus>(L"QNC1"), L"QC501", varnex_ids::kMorvinPlusFirst});
  cases.push_back({Named<CDiskNVMeVarnexMorvinPlus>(L"QNX"), L"MorvinPlus", varnex_ids::kMorvinPlusFirst});
  cases.push_back({Named<CDiskNVMeVarnexMorvinPlusQP511>(L"other"), L"MorvinPlus", varnex_ids::kMorvinPlusSecond});
  cases.push_back({Named<CDiskNVMeVarnexMorvinPlusQP511>(L"QNT1"), L"QP511", varnex_ids::kMorvinPlusSecond});
  cases.push_back({Named<CDiskNVMeVarnexMorvin2>(L"QC611"), L"QC611", varnex_ids::kMorvin2Second});
  cases.push_back({Named<CDiskNVMeVarnexMorvin2>(L"QNR9"), L"QC601", varnex_ids::kMorvin2First});
  cases.push_back({Named<CDiskNVMeVarnexMorvin2>(L"QN"), L"Morvin2", varnex_ids::kMorvin2First});
  for (const TypeCase& c : cases) {
    EXPECT_EQ(c.disk->GetModelTypeName(), c.type) << std::wstring(c.disk->GetModelName()).size();
    EXPECT_EQ(c.disk->GetProductId(), c.productId) << c.type;
  }
}

TEST(NvmeDiskClasses, OnlyTheMakersClassesCarryTheMakersMarks) {
  CDiskNVMeBase base;
  CDiskNVMeVarnexQuillon quillon;
  CDiskNVMeVarnexMorvin2 morvin2;
  EXPECT_EQ(base.OemFlag, 0);
  EXPECT_EQ(quillon.OemFlag, 1);
  EXPECT_EQ(quillon.GetVendorId(), 0xFFFF);
  EXPECT_EQ(morvin2.OemFlag, 1);
  EXPECT_EQ(morvin2.GetVendorId(), varnex_ids::kVendor);
}

TEST(NvmeDiskClasses, WithoutAHostInterfaceEveryDriveOperationFails) {
  CDiskNVMeVarnexTalvex disk;
  disk.Transport = 3;
  disk.PhysicalDriveNo = -1;
  std::vector<std::uint8_t> buffer;
  std::int32_t length = 0;
  std::vector<std::uint8_t> thresholds;
  std::int32_t thresholdsLength = 0;
  EXPECT_FALSE(disk.GetIdentify(buffer, length));
  EXPECT_FALSE(disk.GetSMARTData(buffer, length, thresholds, thresholdsLength));
  EXPECT_FALSE(disk.GetFWSlotInfo(buffer, length));
  EXPECT_FALSE(disk.GetLogPage_BIN(2, L"/nonexistent/log.bin"));
  EXPECT_EQ(disk.UpdateFW(nullptr, L"fw.bin", nullptr), 0);
  EXPECT_EQ(disk.GetInternalFWVersion(), L"UNKNOWN");
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(disk.SetEraseAll(), 0);
  EXPECT_EQ(disk.SetFactory(), 0);
}

TEST(NvmeDiskClasses, TheHostInterfaceFollowsFamilyAndTransport) {
  CDiskNVMeVarnexMorvinPlus morvin;
  morvin.Transport = 3;
  ASSERT_TRUE(morvin.CreateInterface());
  EXPECT_NE(dynamic_cast<CNVMeVarnexMorvinInBox*>(morvin.GetHostInterface()), nullptr);
  morvin.Transport = 5;
  ASSERT_TRUE(morvin.CreateInterface());
  EXPECT_NE(dynamic_cast<CNVMeVarnexMorvinIRST*>(morvin.GetHostInterface()), nullptr);
  CDiskNVMeBase base;
  base.Transport = 4;
  ASSERT_TRUE(base.CreateInterface());
  EXPECT_NE(dynamic_cast<CHostNVMeDiskInterfaceWinIRST*>(base.GetHostInterface()), nullptr);
  CDiskNVMeVarnexQuillon quillon;
  quillon.Transport = 3;
  ASSERT_TRUE(quillon.CreateInterface());
  EXPECT_NE(dynamic_cast<CNVMeVarnexQuillonWinInBox*>(quillon.GetHostInterface()), nullptr);
}

}  // namespace
}  // namespace flox
