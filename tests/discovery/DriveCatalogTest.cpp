// The drive catalog row of every model text the class choices, the model-type names and the
// product identifiers know, on each bus; the disk a factory makes answers with its row.
#include "discovery/DriveCatalog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "IdentifyPageBuilder.h"
#include "discovery/NvmeDiskFactory.h"
#include "discovery/SataDiskFactory.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

namespace family = service_family;

constexpr std::uint32_t kSata = family::kSataVendor;
constexpr std::uint32_t kQx301 = family::kSataVendor | family::kQx301Diagnostics;
constexpr std::uint32_t kNvme = family::kNvmeBasic;
constexpr std::uint32_t kNvmeVendor = family::kNvmeBasic | family::kNvmeVendorDiagnostics;

constexpr std::int32_t kNoId = 0xFFFF;
constexpr std::int32_t kVendor = 0xF1A0;

std::wstring Wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

std::unique_ptr<CDisk> SataDiskNamed(std::string_view model) {
  const testing::IdentifyPageBuilder page = testing::IdentifyPageBuilder().Model(model);
  DiskScanInfo info;
  info.IdentifyData = page.Page().data();
  info.IdentifyDataSize = page.Page().size();
  return CreateSataDisk(info);
}

std::unique_ptr<CDisk> NvmeDiskNamed(std::string_view model) {
  std::array<std::uint8_t, 4096> identify {};
  std::memcpy(identify.data() + 24, model.data(), std::min<std::size_t>(model.size(), 40));
  DiskScanInfo info;
  info.Transport = 3;
  info.IdentifyData = identify.data();
  info.IdentifyDataSize = identify.size();
  return CreateNVMeDisk(info);
}

// The disk the factory made carries the row the catalog gives its model name, and its class
// answers with the row's names and identifiers.
void ExpectDiskAnswersWithItsRow(CDisk& disk, const DriveKind& row) {
  EXPECT_EQ(disk.GetCatalogRow(), &row);
  EXPECT_EQ(&KindOfDisk(disk), &row);
  EXPECT_EQ(disk.GetModelTypeName(), row.typeName);
  EXPECT_EQ(disk.GetProductId(), row.productId);
  EXPECT_EQ(disk.GetVendorId(), row.vendorId);
  EXPECT_EQ(disk.OemFlag, row.known ? 1 : 0);
}

struct RowCase {
  const char* model;
  const wchar_t* className;
  const wchar_t* kind;
  const wchar_t* typeName;
  std::int32_t productId;  // the maker's vendor id comes with a product id of the maker's
  std::uint32_t families;
};

using DiskNamed = std::unique_ptr<CDisk> (*)(std::string_view model);

void ExpectRows(DriveBus bus, std::span<const RowCase> cases, DiskNamed diskNamed) {
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.model);
    const DriveKind& row = KindOfModel(bus, Wide(c.model));
    EXPECT_EQ(row.bus, bus);
    EXPECT_EQ(row.className, c.className);
    EXPECT_EQ(row.name, c.kind);
    EXPECT_EQ(row.typeName, c.typeName);
    EXPECT_EQ(row.productId, c.productId);
    EXPECT_EQ(row.vendorId, c.productId == kNoId ? kNoId : kVendor);
    EXPECT_EQ(row.known, row.name != L"unknown");
    EXPECT_EQ(row.families, c.families);
    ExpectDiskAnswersWithItsRow(*diskNamed(c.model), row);
  }
}

// Every text of the SATA class choice and the part-number positions at their edges.
const RowCase kSataCases[] = {
    {"Varnex QX211 SATA 512GB", L"CDiskSataVarnexQX211", L"QX211", L"QX211", kNoId, kSata},
    // Letter case counts: "qx211" is no product code, "varnex" the maker's name.
    {"varnex qx211 sata 1tb", L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kSata},
    {"Varnex QX211 SATA 2TB", L"CDiskSataVarnexQX211", L"QX211", L"QX211", kNoId, kSata},
    {"Varnex QX211 SATA 512GB X", L"CDiskSataVarnexQX211", L"QX211", L"QX211", kNoId, kSata},
    {"QX100 OEM", L"CDiskSataVarnexBase", L"BreltPlus", L"BreltPlus", kNoId, kSata},
    {"QX108 OEM", L"CDiskSataVarnexBase", L"BreltPlus", L"BreltPlus", kNoId, kSata},
    {"Varnex QX213 SATA 256GB", L"CDiskSataVarnexQX213", L"QX213", L"QX213", kNoId, kSata},
    {"Varnex QX301 SATA 512GB", L"CDiskSataVarnexQX301", L"QX301", L"QX301", kNoId, kQx301},
    // The QB301 is a QX301 by firmware family and type name, listed under its own name.
    {"Varnex QB301 SATA 256GB", L"CDiskSataVarnexQB301", L"QB301", L"QX301", kNoId, kQx301},
    {"QHTR52-0256", L"CDiskSataVarnexQB301", L"QB301", L"QX301", kNoId, kQx301},
    {"Q250TR4B-A", L"CDiskSataVarnexQB301", L"QB301", L"QX301", kNoId, kQx301},
    {"Q500TR4B-A", L"CDiskSataVarnexQB301", L"QB301", L"QX301", kNoId, kQx301},
    {"Q1000TR4B-A", L"CDiskSataVarnexQB301", L"QB301", L"QX301", kNoId, kQx301},
    // Part numbers: the 14th character of the whole model number names the controller.
    {"QNT01234567893", L"CDiskSataVarnexBase", L"BreltPlus", L"BreltPlus", kNoId, kSata},
    {"QNT0123456789N", L"CDiskSataVarnexQX213", L"QX213", L"QX213", kNoId, kSata},
    {"QNT01234567897", L"CDiskSataVarnexQX301", L"QX301", L"QX301", kNoId, kQx301},
    {"xxQNT23456789N", L"CDiskSataVarnexQX213", L"QX213", L"QX213", kNoId, kSata},
    {"QNT0123456789X", L"CDiskSataBase", L"unknown", L"UNKNOWN", kNoId, 0},
    {"QNT0123456789", L"CDiskSataBase", L"unknown", L"UNKNOWN", kNoId, 0},
    // The maker's name alone: a drive in boot mode.
    {"Sataboot 1.0", L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kSata},
    {"Varnex Foo", L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kSata},
    {"varnex ssd", L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kSata},
    {"VARNEX SSD", L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kSata},
    {"VNXMS-BOOT", L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kSata},
    {"SATABOOT", L"CDiskSataBase", L"unknown", L"UNKNOWN", kNoId, 0},
    {"Kestrel K500 SATA 480GB", L"CDiskSataBase", L"unknown", L"UNKNOWN", kNoId, 0},
    {"", L"CDiskSataBase", L"unknown", L"UNKNOWN", kNoId, 0},
};

TEST(DriveCatalog, EverySataModelTextHasItsRowAndTheFactorysDiskAnswersWithIt) {
  testing::TestLogFile log;  // a plain SATA disk logs that it has no type name
  ExpectRows(DriveBus::Sata, kSataCases, SataDiskNamed);
}

// Every text of the NVMe class choice and of the Morvin families' type names and product
// identifiers, and the part numbers of each controller.
const RowCase kNvmeCases[] = {
    {"Varnex QP100 256GB", L"CDiskNVMeVarnexQuillon", L"Quillon", L"QP100", kNoId, kNvme},
    {"Varnex QP105 512GB", L"CDiskNVMeVarnexQuillon", L"Quillon", L"QP105", kNoId, kNvme},
    {"QP105 QP100", L"CDiskNVMeVarnexQuillon", L"Quillon", L"QP100", kNoId, kNvme},
    {"Varnex QP301 512GB", L"CDiskNVMeVarnexTalvex", L"Talvex", L"QP301", 0x3010, kNvmeVendor},
    {"Talvex", L"CDiskNVMeVarnexTalvex", L"Talvex", L"QP301", 0x3010, kNvmeVendor},
    // Each Morvin family: two product identifiers, one for each pair of models.
    {"Varnex QC401 1TB", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QC401", 0x4010, kNvmeVendor},
    {"Varnex QC411 1TB", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QC411", 0x4011, kNvmeVendor},
    {"Varnex QP401 1TB", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QP401", 0x4010, kNvmeVendor},
    {"Varnex QP411 1TB", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QP411", 0x4011, kNvmeVendor},
    {"QP401 QC401", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QC401", 0x4010, kNvmeVendor},
    {"QC501", L"CDiskNVMeVarnexMorvinPlus", L"MorvinPlus", L"QC501", 0x5010, kNvmeVendor},
    {"QP501", L"CDiskNVMeVarnexMorvinPlus", L"MorvinPlus", L"QP501", 0x5010, kNvmeVendor},
    {"QC511", L"CDiskNVMeVarnexMorvinPlusQP511", L"MorvinPlus", L"QC511", 0x5011, kNvmeVendor},
    {"QP511", L"CDiskNVMeVarnexMorvinPlusQP511", L"MorvinPlus", L"QP511", 0x5011, kNvmeVendor},
    {"QC601", L"CDiskNVMeVarnexMorvin2", L"Morvin2", L"QC601", 0x6010, kNvmeVendor},
    {"QP601", L"CDiskNVMeVarnexMorvin2", L"Morvin2", L"QP601", 0x6010, kNvmeVendor},
    {"QP611", L"CDiskNVMeVarnexMorvin2", L"Morvin2", L"QP611", 0x6011, kNvmeVendor},
    {"QC611", L"CDiskNVMeVarnexMorvin2", L"Morvin2", L"QC611", 0x6011, kNvmeVendor},
    // The maker's name alone gives a Morvin of its family name and second identifier.
    {"VARNEXSSD 512GB", L"CDiskNVMeVarnexMorvin", L"Morvin", L"Morvin", 0x4011, kNvmeVendor},
    {"VarnexSSD 1TB", L"CDiskNVMeVarnexMorvin", L"Morvin", L"Morvin", 0x4011, kNvmeVendor},
    {"varnexssd", L"CDiskNVMeBase", L"unknown", L"UNKNOWN", kNoId, kNvme},
    // Part numbers: generation at +11 and controller at +13 after QNT or QNR, at +4 and +5
    // after QNC; QNT names the QP model of the class, QNR and QNC the QC one.
    {"QNT256AB1CDG-L9Z", L"CDiskNVMeVarnexMorvinPlus", L"MorvinPlus", L"QP501", 0x5010, kNvmeVendor},
    {"QNR256AB1CDG-L9Z", L"CDiskNVMeVarnexMorvinPlus", L"MorvinPlus", L"QC501", 0x5010, kNvmeVendor},
    {"QNT256AB1CDI-L9Z", L"CDiskNVMeVarnexMorvinPlusQP511", L"MorvinPlus", L"QP511", 0x5011, kNvmeVendor},
    {"QNC1AL", L"CDiskNVMeVarnexMorvinPlusQP511", L"MorvinPlus", L"QC511", 0x5011, kNvmeVendor},
    // A generation character "I" after "QNC" names no generation, yet still means QP511.
    {"QNC1IL", L"CDiskNVMeVarnexMorvinPlusQP511", L"MorvinPlus", L"QC511", 0x5011, kNvmeVendor},
    {"QNC1ML", L"CDiskNVMeVarnexMorvinPlus", L"MorvinPlus", L"QC501", 0x5010, kNvmeVendor},
    {"QNT256AB1CDG-89Z", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QP401", 0x4010, kNvmeVendor},
    {"QNR256AB1CDG-89Z", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QC401", 0x4010, kNvmeVendor},
    {"QNC1M8", L"CDiskNVMeVarnexMorvin", L"Morvin", L"QC401", 0x4010, kNvmeVendor},
    {"QNT256AB1CDK-C", L"CDiskNVMeVarnexMorvin2", L"Morvin2", L"QP601", 0x6010, kNvmeVendor},
    {"QNC1MC", L"CDiskNVMeVarnexMorvin2", L"Morvin2", L"QC601", 0x6010, kNvmeVendor},
    {"QNR256AB1CDG-59Z", L"CDiskNVMeVarnexQuillon", L"Quillon", L"Quillon", kNoId, kNvme},
    {"QNT256AB1CDG-69Z", L"CDiskNVMeVarnexTalvex", L"Talvex", L"QP301", 0x3010, kNvmeVendor},
    {"QNT256AB1CDK-", L"CDiskNVMeBase", L"unknown", L"UNKNOWN", kNoId, kNvme},
    {"QNX", L"CDiskNVMeBase", L"unknown", L"UNKNOWN", kNoId, kNvme},
    // The same texts mean other things on the other bus.
    {"Varnex QX211 SATA 512GB", L"CDiskNVMeBase", L"unknown", L"UNKNOWN", kNoId, kNvme},
};

TEST(DriveCatalog, EveryNvmeModelTextHasItsRowAndTheFactorysDiskAnswersWithIt) {
  ExpectRows(DriveBus::Nvme, kNvmeCases, NvmeDiskNamed);
}

// set-model asks for confirmation whenever the new name takes the drive to another row.
TEST(DriveCatalog, ANewModelNameKeepsTheDrivesRowOnlyWhenTheCatalogGivesItTheSameOne) {
  struct Case {
    const char* now;
    const char* next;
    bool keeps;
  };
  const Case cases[] = {
      {"Varnex QX211 SATA 512GB", "Varnex QX211 SATA 256GB", true},
      {"Varnex QX211 SATA 512GB", "Other QX211", true},
      {"Varnex QX211 SATA 512GB", "Varnex Foo", false},
      {"Varnex QX211 SATA 512GB", "Varnex QX213 SATA 512GB", false},
      {"Varnex QX211 SATA 512GB", "Other Maker 1TB", false},
      {"Varnex QB301 SATA 256GB", "QHTR52-0256", true},
      {"Sataboot 1.0", "Varnex Foo", true},
      {"Other Maker 1TB", "Kestrel K500", true},
      {"Other Maker 1TB", "Varnex QX211 SATA 512GB", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepsCatalogRow(*SataDiskNamed(c.now), Wide(c.next)), c.keeps) << c.now << " -> " << c.next;
  }
  // On an NVMe drive the NVMe rules judge: the part number of a QC401 names a QC401.
  EXPECT_TRUE(KeepsCatalogRow(*NvmeDiskNamed("Varnex QC401 1TB"), L"QNC1M8"));
  EXPECT_FALSE(KeepsCatalogRow(*NvmeDiskNamed("Varnex QC401 1TB"), L"Varnex QP401 1TB"));
}

TEST(DriveCatalog, AClassChosenByTheCallerGetsThatClasssRow) {
  const DriveKind& row = KindOf(SataDiskClass::VarnexBase);
  EXPECT_EQ(row.className, L"CDiskSataVarnexBase");
  DiskScanInfo info;
  const std::unique_ptr<CDisk> disk = CreateSataDiskAs(info, SataDiskClass::VarnexBase);
  EXPECT_EQ(disk->GetCatalogRow(), &row);
  EXPECT_EQ(disk->GetModelTypeName(), L"BreltPlus");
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
  // The names are compared whole, without regard to letter case (unlike the class choice).
  EXPECT_TRUE(FloxUpdates(L"varnex qx211 sata 1tb"));
  EXPECT_FALSE(FloxUpdates(L"Varnex QX211 SATA 2TB"));
  EXPECT_FALSE(FloxUpdates(L"Varnex QX211 SATA 512GB X"));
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
