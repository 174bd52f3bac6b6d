// The maker's NVMe classes: model types and identifiers from their catalog row, and what a
// disk without its host interface answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "discovery/DriveCatalog.h"
#include "nvme/DiskNVMeVarnex.h"

namespace flox {
namespace {

// The class answers with the row its factory stamped: the catalog's names and identifiers,
// not a reading of its own of the model name. Without a row it claims nothing.
TEST(NvmeDiskClasses, TheMakersClassesAnswerWithTheirCatalogRow) {
  CDiskNVMeVarnexMorvin2 unstamped;
  // A model name is set but no row is stamped, so the answers must stay at their unknown values.
  unstamped.SetModelName(L"Varnex QP611 1TB");
  EXPECT_EQ(unstamped.GetModelTypeName(), L"UNKNOWN");
  EXPECT_EQ(unstamped.GetProductId(), 0xFFFF);
  EXPECT_EQ(unstamped.GetVendorId(), 0xFFFF);

  struct Case {
    std::unique_ptr<CDiskNVMeBase> disk;
    const wchar_t* model;
    const wchar_t* type;
    std::int32_t productId;
    std::int32_t vendorId;
  };
  // The second row's identifiers are 0xFFFF, the same as those of an unstamped disk, so its type
  // name is what shows that the row was used.
  Case cases[] = {
      {std::make_unique<CDiskNVMeVarnexMorvin>(), L"Varnex QP411 1TB", L"QP411", 0x4011, 0xF1A0},
      {std::make_unique<CDiskNVMeVarnexQuillon>(), L"Varnex QP105 512GB", L"QP105", 0xFFFF, 0xFFFF},
  };
  for (Case& c : cases) {
    // The row is found by the model text and stamped first. The unrelated name set afterwards
    // would change the answers if a class read them from the name.
    c.disk->StampCatalogRow(KindOfModel(DriveBus::Nvme, c.model));
    c.disk->SetModelName(L"anything else");
    EXPECT_EQ(c.disk->GetModelTypeName(), c.type);
    EXPECT_EQ(c.disk->GetProductId(), c.productId) << c.type;
    EXPECT_EQ(c.disk->GetVendorId(), c.vendorId) << c.type;
  }
}

TEST(NvmeDiskClasses, OnlyTheMakersClassesCarryTheOemFlag) {
  // The flag is there as soon as the object is constructed, before any row, name or interface is
  // set.
  EXPECT_EQ(CDiskNVMeBase().OemFlag, 0);
  EXPECT_EQ(CDiskNVMeVarnexQuillon().OemFlag, 1);
  EXPECT_EQ(CDiskNVMeVarnexTalvex().OemFlag, 1);
  EXPECT_EQ(CDiskNVMeVarnexMorvin2().OemFlag, 1);
}

TEST(NvmeDiskClasses, WithoutAHostInterfaceEveryDriveOperationFails) {
  CDiskNVMeVarnexTalvex disk;
  // Setting Transport alone creates no interface; that takes CreateInterface, which is not called
  // here.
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
  // Failure is false for the reading calls, 0 for those that return a number and UNKNOWN for the
  // version text.
  EXPECT_EQ(disk.UpdateFW(nullptr, L"fw.bin", nullptr), 0);
  EXPECT_EQ(disk.GetInternalFWVersion(), L"UNKNOWN");
  // The failed reads must leave the caller's buffer untouched.
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(disk.SetEraseAll(), 0);
  EXPECT_EQ(disk.SetFactory(), 0);
}

TEST(NvmeDiskClasses, TheHostInterfaceFollowsFamilyAndTransport) {
  // The family comes from the disk's class and the driver from Transport: in these cases 3 gives
  // an in-box interface, 4 and 5 an IRST one. dynamic_cast yields null when the object is of
  // another type.
  CDiskNVMeVarnexMorvinPlus morvin;
  morvin.Transport = 3;
  ASSERT_TRUE(morvin.CreateInterface());
  EXPECT_NE(dynamic_cast<CNVMeVarnexMorvinInBox*>(morvin.GetHostInterface()), nullptr);
  // The same disk changes transport, so a second CreateInterface must replace the interface made
  // by the first.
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
