/*
 * Checks the table of supported drives: which rows it holds, which row a disk is matched to, and
 * how its shared instance is created and destroyed. Most tests fill a table of their own in the
 * fixture and ask it about disks built by hand. The last test lets the disk manager scan simulated
 * drives instead, so that capacity and form factor come from what the drives report. A match gives
 * the row number and fills the caller's row, while -1 leaves that row as it was.
 */
#include "firmware/SupportModelInfo.h"

#include <gtest/gtest.h>

#include "discovery/DiskManager.h"
#include "disk/DiskSataVarnex.h"
#include "support/SimulatedServices.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

// Sets just the three properties the matching depends on.
std::unique_ptr<CDisk> Disk(const std::wstring& model, std::uint32_t capacityGB, std::int32_t formFactor) {
  auto disk = std::make_unique<CDiskSataVarnexQX211>();
  disk->SetModelName(model);
  disk->CapacityGB = capacityGB;
  disk->FormFactor = formFactor;
  return disk;
}

class SupportModelTable : public ::testing::Test {
 protected:
  // A newly constructed table has no rows, so nothing would match without this call.
  SupportModelTable() { table.FillTable(); }
  CVarnexSupportModelInfo table;
};

TEST_F(SupportModelTable, HoldsFourCapacitiesForEachOfTheTwoImages) {
  const wchar_t* models[] = {L"Varnex QX211 SATA 128GB", L"Varnex QX211 SATA 256GB", L"Varnex QX211 SATA 512GB",
                             L"Varnex QX211 SATA 1TB"};
  const wchar_t* capacities[] = {L"128 GB", L"256 GB", L"512 GB", L"1024 GB"};
  // The capacities repeat every four rows while the image and form factor change at row 4. Row 5,
  // for example, is the 256 GB model with image 136 and form factor 7.
  for (std::int32_t i = 0; i < 8; ++i) {
    SupportModelRow row;
    ASSERT_EQ(table.GetRow(i, row), 1) << i;
    EXPECT_EQ(row.ModelName, models[i % 4]);
    EXPECT_EQ(row.CapacityText, capacities[i % 4]);
    EXPECT_EQ(row.TargetFWRev, L"N1550X08");
    EXPECT_EQ(row.ResourceType, L"FWBinary");
    EXPECT_EQ(row.PpidRevision, L"A02");
    EXPECT_EQ(row.ResourceId, i < 4 ? 134 : 136);
    EXPECT_EQ(row.FormFactor, i < 4 ? 3 : 7);
  }
  SupportModelRow row;
  // The valid rows are 0 to 7, and the numbers just outside both ends are refused.
  EXPECT_EQ(table.GetRow(8, row), 0);
  EXPECT_EQ(table.GetRow(-1, row), 0);
}

TEST_F(SupportModelTable, TheFirstRowWithNameCapacityAndAFittingFormFactorWins) {
  struct Case {
    const wchar_t* model;
    std::uint32_t capacity;
    std::int32_t formFactor;
    std::int32_t row;
  };
  // Names match in full but without regard to case. Form factor 0 fits every row, so the 512 GB
  // drive gets row 2, ahead of row 6; form factor 5 fits none. The 1 TB row wants 1024, so a
  // capacity of 1000 is refused.
  const Case cases[] = {
      {L"varnex qx211 sata 512gb", 512, 7, 6},
      {L"varnex qx211 sata 512gb", 512, 3, 2},
      {L"varnex qx211 sata 512gb", 512, 0, 2},
      {L"varnex qx211 sata 512gb", 512, 5, -1},
      {L"Varnex QX211 SATA 1TB", 1024, 7, 7},
      {L"Varnex QX211 SATA 1TB", 1000, 3, -1},
      {L"Varnex QX211 SATA 128GB", 128, 3, 0},
      {L"Varnex QX211 SATA 128GB", 256, 3, -1},
      {L"Varnex QX211 SATA 512GB Pro", 512, 3, -1},
      {L"Varnex QX211 SATA 512G", 512, 3, -1},
      {L"", 0, 0, -1},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CDisk> disk = Disk(c.model, c.capacity, c.formFactor);
    SupportModelRow row;
    // A value no row holds, so that a failed search can be seen to have left the row alone.
    row.ResourceId = -7;
    EXPECT_EQ(table.FindModel(disk.get(), row), c.row) << c.model << " " << c.formFactor;
    if (c.row >= 0) {
      SupportModelRow expected;
      table.GetRow(c.row, expected);
      EXPECT_EQ(row.ResourceId, expected.ResourceId);
      EXPECT_EQ(row.ModelName, expected.ModelName);
    } else {
      EXPECT_EQ(row.ResourceId, -7);
    }
  }
}

TEST(SupportModelTableEmpty, AnEmptyTableMatchesNothing) {
  CVarnexSupportModelInfo table;
  SupportModelRow row;
  const std::unique_ptr<CDisk> disk = Disk(L"Varnex QX211 SATA 128GB", 128, 3);
  EXPECT_EQ(table.FindModel(disk.get(), row), -1);
  EXPECT_EQ(table.GetRow(0, row), 0);
  EXPECT_EQ(table.IsSupported(disk.get()), 0);
}

TEST(SupportModelTableInstance, IsCreatedFilledOnFirstUseAndAfreshAfterDestruction) {
  CVarnexSupportModelInfo* first = CVarnexSupportModelInfo::GetInstance();
  EXPECT_EQ(CVarnexSupportModelInfo::GetInstance(), first);
  SupportModelRow row;
  // Row 7 is the last one, so finding it shows that the instance was filled completely.
  EXPECT_EQ(first->GetRow(7, row), 1);
  CVarnexSupportModelInfo::DestroyInstance();
  // The instance made after destruction must be filled again, not just created.
  EXPECT_EQ(CVarnexSupportModelInfo::GetInstance()->GetRow(7, row), 1);
  CVarnexSupportModelInfo::DestroyInstance();
}

TEST_F(SupportModelTable, NoDiskIsNotSupported) { EXPECT_EQ(table.IsSupported(nullptr), 0); }

TEST_F(SupportModelTable, ScannedDrivesAreSupportedByTheirModelCapacityAndFormFactor) {
  testing::TestLogFile log;
  testing::SimulatedServices services(R"({"drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "sectors": 500118192, "form_factor": 3},
    {"number": 1, "model": "Varnex QX211 SATA 1TB", "sectors": 1953525168, "form_factor": 3},
    {"number": 2, "model": "Varnex QX211 SATA 512GB", "sectors": 1000215216, "form_factor": 5},
    {"number": 3, "model": "Varnex QX211 SATA 512GB", "sectors": 1000215216, "form_factor": 7}
  ]})");
  CDiskManager* manager = CDiskManager::GetInstance();
  ASSERT_EQ(manager->ScanDisks(), 0);
  ASSERT_EQ(manager->GetCount(), 4);

  // Past the last slot the manager has no disk to ask about.
  const std::int32_t expected[] = {1, 0, 0, 1, 0};
  // Drive 1 has 1953525168 sectors, about 1000 GB and not the 1024 its row asks for. Drive 2 fits
  // by name and capacity, but no row has form factor 5.
  for (std::int32_t slot = 0; slot < 5; ++slot) {
    EXPECT_EQ(table.IsSupported(manager->GetDisk(slot)), expected[slot]) << slot;
  }
  SupportModelRow row;
  // The third capacity in the second group of four: 4 + 2 = 6.
  EXPECT_EQ(table.FindModel(manager->GetDisk(3), row), 6);
  EXPECT_EQ(row.ResourceId, 136);
  // The manager is shared by the whole process, so its disks are dropped here, while the simulated
  // services still exist.
  CDiskManager::DestroyInstance();
}

}  // namespace
}  // namespace flox
