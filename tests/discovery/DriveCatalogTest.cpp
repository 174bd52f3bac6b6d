#include "discovery/DriveCatalog.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

namespace flox {
namespace {

namespace family = service_family;

constexpr std::uint32_t kSata = family::kSataVendor;
constexpr std::uint32_t kQx301 = family::kSataVendor | family::kQx301Diagnostics;
constexpr std::uint32_t kNvme = family::kNvmeBasic;
constexpr std::uint32_t kNvmeVendor = family::kNvmeBasic | family::kNvmeVendorDiagnostics;

struct CatalogCase {
  const wchar_t* model;
  DriveBus bus;
  const wchar_t* className;
  bool known;
  std::uint32_t families;
  bool floxUpdates;
};

// Every row of both class choices, the part-number positions at their edges, and the
// identities flox updates.
const CatalogCase kCases[] = {
    {L"Varnex QX211 SATA 512GB", DriveBus::Sata, L"CDiskSataVarnexQX211", true, kSata, true},
    {L"varnex qx211 sata 1tb", DriveBus::Sata, L"CDiskSataVarnexBootMode", true, kSata, true},
    {L"Varnex QX211 SATA 2TB", DriveBus::Sata, L"CDiskSataVarnexQX211", true, kSata, false},
    {L"Varnex QX211 SATA 512GB X", DriveBus::Sata, L"CDiskSataVarnexQX211", true, kSata, false},
    {L"QX100 OEM", DriveBus::Sata, L"CDiskSataVarnexBase", true, kSata, false},
    {L"QX108 OEM", DriveBus::Sata, L"CDiskSataVarnexBase", true, kSata, false},
    {L"Varnex QX213 SATA 256GB", DriveBus::Sata, L"CDiskSataVarnexQX213", true, kSata, false},
    {L"Varnex QX301 SATA 512GB", DriveBus::Sata, L"CDiskSataVarnexQX301", true, kQx301, false},
    {L"Varnex QB301 SATA 256GB", DriveBus::Sata, L"CDiskSataVarnexQB301", true, kQx301, false},
    {L"QHTR52-0256", DriveBus::Sata, L"CDiskSataVarnexQB301", true, kQx301, false},
    {L"Q250TR4B-A", DriveBus::Sata, L"CDiskSataVarnexQB301", true, kQx301, false},
    {L"Q500TR4B-A", DriveBus::Sata, L"CDiskSataVarnexQB301", true, kQx301, false},
    {L"Q1000TR4B-A", DriveBus::Sata, L"CDiskSataVarnexQB301", true, kQx301, false},
    {L"QNT0123456789N", DriveBus::Sata, L"CDiskSataVarnexQX213", true, kSata, false},
    {L"QNT01234567897", DriveBus::Sata, L"CDiskSataVarnexQX301", true, kQx301, false},
    {L"xxQNT23456789N", DriveBus::Sata, L"CDiskSataVarnexQX213", true, kSata, false},
    {L"QNT0123456789", DriveBus::Sata, L"CDiskSataBase", false, 0, false},
    {L"VNXMS-BOOT", DriveBus::Sata, L"CDiskSataVarnexBootMode", true, kSata, false},
    {L"Sataboot 1.0", DriveBus::Sata, L"CDiskSataVarnexBootMode", true, kSata, false},
    {L"Varnex SATA SSD", DriveBus::Sata, L"CDiskSataVarnexBootMode", true, kSata, false},
    {L"VARNEX SSD", DriveBus::Sata, L"CDiskSataVarnexBootMode", true, kSata, false},
    {L"SATABOOT", DriveBus::Sata, L"CDiskSataBase", false, 0, false},
    {L"Kestrel K500 SATA 480GB", DriveBus::Sata, L"CDiskSataBase", false, 0, false},
    {L"", DriveBus::Sata, L"CDiskSataBase", false, 0, false},
    // The same texts mean other things on the other bus.
    {L"Varnex QX211 SATA 512GB", DriveBus::Nvme, L"CDiskNVMeBase", false, kNvme, true},
    {L"Varnex QP100 256GB", DriveBus::Nvme, L"CDiskNVMeVarnexQuillon", true, kNvme, false},
    {L"Varnex QP105 512GB", DriveBus::Nvme, L"CDiskNVMeVarnexQuillon", true, kNvme, false},
    {L"Varnex QP301 512GB", DriveBus::Nvme, L"CDiskNVMeVarnexTalvex", true, kNvmeVendor, false},
    {L"Talvex", DriveBus::Nvme, L"CDiskNVMeVarnexTalvex", true, kNvmeVendor, false},
    {L"QP401", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin", true, kNvmeVendor, false},
    {L"QC401", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin", true, kNvmeVendor, false},
    {L"QC411", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin", true, kNvmeVendor, false},
    {L"QC501", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlus", true, kNvmeVendor, false},
    {L"QP501", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlus", true, kNvmeVendor, false},
    {L"QP511", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlusQP511", true, kNvmeVendor, false},
    {L"QC511", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlusQP511", true, kNvmeVendor, false},
    {L"QP601", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin2", true, kNvmeVendor, false},
    {L"QC601", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin2", true, kNvmeVendor, false},
    {L"QP611", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin2", true, kNvmeVendor, false},
    {L"QC611", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin2", true, kNvmeVendor, false},
    {L"VARNEXSSD 512GB", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin", true, kNvmeVendor, false},
    {L"VarnexSSD 1TB", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin", true, kNvmeVendor, false},
    {L"QNT256AB1CDG-L9Z", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlus", true, kNvmeVendor, false},
    {L"QNT256AB1CDI-L9Z", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlusQP511", true, kNvmeVendor, false},
    {L"QNR256AB1CDG-59Z", DriveBus::Nvme, L"CDiskNVMeVarnexQuillon", true, kNvme, false},
    {L"QNC1M8", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin", true, kNvmeVendor, false},
    {L"QNC1AL", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlusQP511", true, kNvmeVendor, false},
    // A generation character "I" after "QNC" names no generation, yet still means QP511.
    {L"QNC1IL", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlusQP511", true, kNvmeVendor, false},
    {L"QNC1ML", DriveBus::Nvme, L"CDiskNVMeVarnexMorvinPlus", true, kNvmeVendor, false},
    {L"QNT256AB1CDK-C", DriveBus::Nvme, L"CDiskNVMeVarnexMorvin2", true, kNvmeVendor, false},
    {L"QNT256AB1CDK-", DriveBus::Nvme, L"CDiskNVMeBase", false, kNvme, false},
    {L"QNX", DriveBus::Nvme, L"CDiskNVMeBase", false, kNvme, false},
};

TEST(DriveCatalog, AModelNumberOnABusGivesItsClassItsFamiliesAndWhetherFloxUpdatesIt) {
  for (const CatalogCase& c : kCases) {
    const DriveKind& kind = KindOfModel(c.bus, c.model);
    const std::wstring where = std::wstring(c.model) + (c.bus == DriveBus::Sata ? L" on SATA" : L" on NVMe");
    EXPECT_EQ(kind.bus, c.bus) << ::testing::PrintToString(where);
    EXPECT_EQ(kind.className, c.className) << ::testing::PrintToString(where);
    EXPECT_EQ(kind.known, c.known) << ::testing::PrintToString(where);
    EXPECT_EQ(kind.name == L"unknown", !c.known) << ::testing::PrintToString(where);
    EXPECT_EQ(kind.families, c.families) << ::testing::PrintToString(where);
    EXPECT_EQ(FloxUpdates(c.model), c.floxUpdates) << ::testing::PrintToString(where);
  }
}

TEST(DriveCatalog, FloxUpdatesFourProductsWithOneImagePerFormFactor) {
  const struct {
    std::wstring_view modelName;
    std::wstring_view capacityText;
  } products[] = {
      {L"Varnex QX211 SATA 128GB", L"128 GB"},
      {L"Varnex QX211 SATA 256GB", L"256 GB"},
      {L"Varnex QX211 SATA 512GB", L"512 GB"},
      {L"Varnex QX211 SATA 1TB", L"1024 GB"},
  };
  ASSERT_EQ(UpdatableProducts().size(), std::size(products));
  for (std::size_t i = 0; i < std::size(products); ++i) {
    EXPECT_EQ(UpdatableProducts()[i].modelName, products[i].modelName) << i;
    EXPECT_EQ(UpdatableProducts()[i].capacityText, products[i].capacityText) << i;
    EXPECT_EQ(KindOfModel(DriveBus::Sata, products[i].modelName).className, L"CDiskSataVarnexQX211") << i;
  }
  ASSERT_EQ(UpdateImages().size(), 2u);
  EXPECT_EQ(UpdateImages()[0].resourceId, 134);
  EXPECT_EQ(UpdateImages()[0].formFactor, 3);
  EXPECT_EQ(UpdateImages()[1].resourceId, 136);
  EXPECT_EQ(UpdateImages()[1].formFactor, 7);
  EXPECT_EQ(kUpdateTargetFirmware, L"N1550X08");
  EXPECT_EQ(kUpdateResourceType, L"FWBinary");
  EXPECT_EQ(kUpdatePpidRevision, L"A02");
}

}  // namespace
}  // namespace flox
