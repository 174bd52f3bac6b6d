/*
 * Feeds made-up IDENTIFY DEVICE pages to CreateSataDisk and checks the disk that comes back. The
 * model number decides the disk's class; the page supplies texts, capacity and form factor, and
 * the scan record supplies the addressing, volumes and RAID type. InfoFor ties a page to a scan
 * record, and the tests then vary one or the other. Short, missing and out-of-range input is
 * covered too, as is the mapping from transport to protocol family.
 */
#include "discovery/SataDiskFactory.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "IdentifyPageBuilder.h"
#include "ata/CommandErrors.h"
#include "discovery/DiskScanFields.h"
#include "disk/DiskSataVarnex.h"

namespace flox {
namespace {

using testing::IdentifyPageBuilder;

// The record holds a pointer to the page, not a copy, so the page must outlive the call to
// CreateSataDisk. Fields not set here keep their DiskScanInfo defaults.
DiskScanInfo InfoFor(const std::array<std::uint8_t, 512>& page) {
  DiskScanInfo info;
  info.IdentifyData = page.data();
  info.IdentifyDataSize = page.size();
  return info;
}

// Sets nothing but the model number, so differences between the resulting disks come from the
// model alone.
std::unique_ptr<CDisk> DiskWithModel(std::string_view model) {
  const IdentifyPageBuilder page = IdentifyPageBuilder().Model(model);
  return CreateSataDisk(InfoFor(page.Page()));
}

// std::type_index is used because std::type_info cannot be copied into a parameter table.
struct ClassCase {
  const char* model;
  std::type_index expected;
};

class SataClassChoice : public ::testing::TestWithParam<ClassCase> {};

TEST_P(SataClassChoice, TheModelNumberChoosesTheDiskClass) {
  const std::unique_ptr<CDisk> disk = DiskWithModel(GetParam().model);
  ASSERT_NE(disk, nullptr);
  // typeid of the dereferenced pointer gives the object's exact class, so a derived class does not
  // pass for its base. The null check above must come first, since typeid throws on a dereferenced
  // null pointer.
  EXPECT_EQ(std::type_index(typeid(*disk)), GetParam().expected) << GetParam().model;
}

// Case matters for the product codes: "varnex qx211" misses the QX211 code and falls back to boot
// mode through the maker's name. "SATABOOT" is likewise not taken for "Sataboot". In
// "xxQNT23456789N" the part number starts late, yet the N is still the 14th character counted from
// the start of the text. "QNT12" has no 14th character and gets the plain class.
INSTANTIATE_TEST_SUITE_P(
    ModelNumbers, SataClassChoice,
    ::testing::Values(
        // The product code wins over the maker's name, which would mean boot mode.
        ClassCase {"Varnex QX211 SATA 512GB", typeid(CDiskSataVarnexQX211)},
        ClassCase {"Varnex QX213 SATA 256GB", typeid(CDiskSataVarnexQX213)},
        ClassCase {"QX108 OEM", typeid(CDiskSataVarnexBase)}, ClassCase {"Varnex QX301", typeid(CDiskSataVarnexQX301)},
        ClassCase {"XQB301Y", typeid(CDiskSataVarnexQB301)}, ClassCase {"Q1000TR4B-A", typeid(CDiskSataVarnexQB301)},
        // Part numbers: the 14th character of the whole model number names the controller.
        ClassCase {"QNT0123456789N", typeid(CDiskSataVarnexQX213)},
        ClassCase {"QNT01234567893", typeid(CDiskSataVarnexBase)},
        ClassCase {"QNT01234567897", typeid(CDiskSataVarnexQX301)}, ClassCase {"QNT0123456789X", typeid(CDiskSataBase)},
        ClassCase {"xxQNT23456789N", typeid(CDiskSataVarnexQX213)}, ClassCase {"QNT12", typeid(CDiskSataBase)},
        ClassCase {"Sataboot v2", typeid(CDiskSataVarnexBootMode)},
        ClassCase {"VNXMS-BOOT", typeid(CDiskSataVarnexBootMode)}, ClassCase {"SATABOOT", typeid(CDiskSataBase)},
        ClassCase {"varnex qx211 sata 512gb", typeid(CDiskSataVarnexBootMode)},
        ClassCase {"Other Maker SSD 512GB", typeid(CDiskSataBase)}, ClassCase {"", typeid(CDiskSataBase)}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(SataDiskFactory, ADriveIsFilledFromItsIdentifyDataAndItsScanRecord) {
  // The model is padded at its end and the serial number at its start; both must come back
  // trimmed.
  const IdentifyPageBuilder page = IdentifyPageBuilder()
                                       .Model("Varnex QX211 SATA 512GB                 ")
                                       .Serial("  SN0042")
                                       .Firmware("N1550X07")
                                       .Sectors(1'000'215'216)
                                       .FormFactor(7);
  DiskScanInfo info = InfoFor(page.Page());
  info.PhysicalDriveNo = 3;
  info.ScsiPort = 1;
  info.ScsiBus = 2;
  info.Transport = TRANSPORT_SCSI_SAT;
  info.BusType = 11;
  info.SasAddress = {1, 2, 3, 4, 5, 6, 7, 8};
  info.VolumeText = L"C,E";
  info.RaidType = 1;

  const std::unique_ptr<CDisk> disk = CreateSataDisk(info);
  EXPECT_EQ(disk->GetModelName(), L"Varnex QX211 SATA 512GB");
  EXPECT_EQ(disk->GetSerialNumber(), L"SN0042");
  EXPECT_EQ(disk->GetFirmwareRev(), L"N1550X07");
  // 1,000,215,216 sectors of 512 bytes are 512,110,190,592 bytes, and the division by 10^9 drops
  // the rest.
  EXPECT_EQ(disk->CapacityGB, 512u);
  EXPECT_EQ(disk->GetCapacityText(), L"512 GB");
  EXPECT_EQ(disk->FormFactor, 7);
  EXPECT_EQ(disk->PhysicalDriveNo, 3);
  EXPECT_EQ(disk->ScsiPort, 1);
  EXPECT_EQ(disk->ScsiBus, 2);
  EXPECT_EQ(disk->Transport, 1);
  EXPECT_EQ(disk->ProtocolFamily, 0);
  EXPECT_EQ(disk->BusType, 11);
  EXPECT_EQ(disk->SasAddress, info.SasAddress);
  EXPECT_EQ(disk->GetVolumeText(), L"C,E");
  EXPECT_EQ(disk->RaidType, 1);
  EXPECT_EQ(disk->OemFlag, 1);
  EXPECT_EQ(disk->GetCustomerCode(), 1);
  EXPECT_EQ(disk->GetCustomerCodeName(), L"NORDA");
}

TEST(SataDiskFactory, AnotherMakersDriveCarriesNoCustomerCode) {
  const std::unique_ptr<CDisk> disk = DiskWithModel("Other Maker SSD 512GB");
  EXPECT_EQ(disk->OemFlag, 0);
  EXPECT_EQ(disk->GetCustomerCode(), 0);
  EXPECT_EQ(disk->GetCustomerCodeName(), L"UNKNOWN");
}

// Capacities round down: 250,069,680 sectors are 128,035,676,160 bytes and give 128. In the last
// row only word 103 is set, so the count is 0.
TEST(SataDiskFactory, CapacityCountsDecimalGigabytesOf512ByteSectors) {
  const struct {
    std::uint64_t sectors;
    std::uint32_t gigabytes;
  } cases[] = {{250'069'680, 128},
               {1'953'525'168, 1000},
               {2'000'409'264, 1024},
               {0, 0},
               // The largest 48-bit count; the reserved word 103 adds nothing.
               {0x0000'FFFF'FFFF'FFFFull, 144'115'188},
               {0xFFFF'FFFF'FFFF'FFFFull, 144'115'188},
               {0x0001'0000'0000'0000ull, 0}};
  for (const auto& c : cases) {
    const IdentifyPageBuilder page = IdentifyPageBuilder().Sectors(c.sectors);
    EXPECT_EQ(CreateSataDisk(InfoFor(page.Page()))->CapacityGB, c.gigabytes) << c.sectors;
  }
}

// Words 100-103 with the reserved word 103 not zero. Taken as one 64-bit count and cut
// to 32 bits, they came out as exactly 256 GB and the drive passed for a 256 GB model.
constexpr std::uint8_t kSectorsWithReservedWord103[8] = {0x00, 0x65, 0xCD, 0x1D, 0x65, 0xCD, 0x1D, 0x00};

TEST(SataDiskFactory, TheReservedWord103NeitherCountsNorWrapsTheCapacity) {
  // Word 100 lies at byte 200. Read as little-endian words, the bytes are 0x6500, 0x1DCD, 0xCD65
  // and, in word 103, 0x001D; the first three form the count.
  const IdentifyPageBuilder page =
      IdentifyPageBuilder().Model("Varnex QX211 SATA 256GB").Bytes(200, kSectorsWithReservedWord103);
  const std::unique_ptr<CDisk> disk = CreateSataDisk(InfoFor(page.Page()));
  EXPECT_EQ(disk->CapacityGB, 115'627'097u);  // 0xCD651DCD6500 sectors
  EXPECT_NE(disk->GetCapacityText(), L"256 GB");
}

TEST(SataDiskFactory, TheFormFactorIsTheWholeWord168) {
  // The high byte is set so that a read of the low byte alone would show up as 5.
  const IdentifyPageBuilder page = IdentifyPageBuilder().FormFactor(0xFF05);
  EXPECT_EQ(CreateSataDisk(InfoFor(page.Page()))->FormFactor, 0xFF05);
}

TEST(SataDiskFactory, IdentifyDataShorterThanASectorIsNeverReadPastItsEnd) {
  const IdentifyPageBuilder page = IdentifyPageBuilder().Model("Varnex QX211 SATA 1TB").Sectors(5'000'000);
  DiskScanInfo info = InfoFor(page.Page());
  // The model number starts at byte 54, so 60 bytes leave it six characters: "Varnex". The sector
  // count at byte 200 lies wholly outside and reads as 0.
  info.IdentifyDataSize = 60;  // ends inside the model number
  std::unique_ptr<CDisk> disk = CreateSataDisk(info);
  EXPECT_EQ(disk->GetModelName(), L"Varnex");
  EXPECT_EQ(disk->CapacityGB, 0u);

  // The size stays at 60, so the factory has to check the pointer itself. It still returns a disk,
  // whose model is empty rather than the "unknown" of a fresh one.
  info.IdentifyData = nullptr;
  disk = CreateSataDisk(info);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->GetModelName(), L"");
}

TEST(SataDiskFactory, TheProtocolFamilyFollowsTheTransport) {
  // Transports 0 to 2 form family 0 and 3 to 5 form family 1, the same three that IsNVMe accepts.
  // The neighbours -1 and 6 have no family and give -1.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{-1, -1}, {0, 0}, {1, 0}, {2, 0},
                                                         {3, 1},   {4, 1}, {5, 1}, {6, -1}};
  for (const auto& [transport, family] : cases) {
    EXPECT_EQ(ProtocolFamilyOf(transport), family) << transport;
  }
}

}  // namespace
}  // namespace flox
