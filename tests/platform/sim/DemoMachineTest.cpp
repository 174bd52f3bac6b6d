// The bundled demo machine shows what its description promises: every row state of the
// drive list, an absent drive number, volumes on drive 0, and a RAID set behind port 2.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/SmartPages.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::sim::SectorPage;

// The health verdict's inputs: the 48-bit raw values of attribute positions 12 and 13.
double WornShare(const platform::sim::SimSataDrive& drive) {
  // Reads the values back from the built page, so the page layout is tested along with the
  // figures.
  const SectorPage page = platform::sim::BuildSmartDataPage(drive.smart());
  const auto raw = [&](std::size_t position) {
    std::uint64_t value = 0;
    // Entries are 12 bytes long and start at byte 2, with the raw value 5 bytes in, lowest byte
    // first. Position 12 is thus read from bytes 151 to 156.
    for (std::size_t b = 0; b < 6; ++b) value |= std::uint64_t {page[2 + 12 * position + 5 + b]} << (8 * b);
    return static_cast<double>(value);
  };
  // If both values were 0 the result would be NaN, which fails the checks below in either
  // direction.
  return raw(12) / (raw(12) + raw(13));
}

TEST(DemoMachine, ShowsEveryRowStateOfTheDriveList) {
  SimMachineFixture demo(ReadSourceFile("machines/demo.json"));
  auto& machine = demo.machine();
  ASSERT_NE(machine.Drive(0), nullptr);
  EXPECT_EQ(machine.FindDrive(2), nullptr) << "a drive number left out between present drives";

  EXPECT_EQ(machine.Drive(0)->sectors(), 500118192u);
  EXPECT_EQ(machine.Drive(1)->sectors(), 2000409264u);
  EXPECT_FALSE(machine.FindDrive(1)->ataRoute);
  EXPECT_EQ(machine.Drive(3)->formFactor(), 7);
  EXPECT_EQ(machine.Drive(3)->sectors(), 1000215216u);
  // Searching backwards from position 0 can match only at the start, so this says the model does
  // not begin with "Varnex".
  EXPECT_EQ(machine.Drive(4)->model().rfind("Varnex", 0), std::string::npos);
  EXPECT_EQ(machine.Drive(5)->faults().downloadFailAtSegment, 5);
  // Integer division drops the fraction, so any size from 1000 up to just under 1001 decimal
  // gigabytes passes.
  EXPECT_EQ(machine.Drive(7)->sectors() * 512 / 1000000000, 1000u) << "a 1TB model the table does not know";
  EXPECT_EQ(machine.FindDrive(8)->busType, 17u);
  EXPECT_EQ(machine.FindDrive(9)->busType, 8u);
  EXPECT_EQ(machine.FindPort(2)->members().size(), 2u);

  EXPECT_GE(WornShare(*machine.Drive(6)), 0.5) << "Need to Replace";
  for (const int healthy : {0, 1, 3, 5, 7}) EXPECT_LT(WornShare(*machine.Drive(healthy)), 0.05) << healthy;

  EXPECT_EQ(machine.FindVolume(L'C')->drives, std::vector<int> {0});
  EXPECT_EQ(machine.FindVolume(L'D')->drives, std::vector<int> {0});
  const SectorPage ppid = *machine.Drive(0)->ppidPage();
  std::string text;
  // The page stores the text with the two bytes of each pair swapped; i ^ 1 reads 1, 0, 3, 2 and
  // so on.
  for (std::size_t i = 0; i < 24; ++i) text += static_cast<char>(ppid[i ^ 1]);
  EXPECT_EQ(text, "KR0PN1234567890ABCDEA00 ");
}

TEST(DemoMachine, SavedUnchangedItIsItsOwnFileByteForByte) {
  const std::string text = ReadSourceFile("machines/demo.json");
  std::wstring error;
  const auto machine = platform::sim::SimMachine::FromJsonText(text, error);
  ASSERT_NE(machine, nullptr);
  // Key order, spacing and line ends count too, so an edit to demo.json must keep the layout that
  // ToJson writes.
  EXPECT_EQ(machine->ToJson(), text);
}

}  // namespace
}  // namespace flox::testing
