/*
 * Builds SMART data and threshold pages in memory, has the table parse them, and compares the
 * resulting display texts; a last test checks the attribute name lookup by itself. Load must run
 * before Parse, which fills Entries and Count from the two pages. Load writes just the positions
 * it is given, so each case starts with a fresh table.
 */
#include "health/SmartInfo.h"

#include <gtest/gtest.h>

#include "health/SmartAttributeNames.h"

namespace flox {
namespace {

struct Attribute {
  // Slot in the page, independent of the id: below, id 9 sits at position 3.
  std::size_t position;
  std::uint8_t id;
  std::uint16_t flags;  // as the drive sends it
  std::uint8_t current;
  std::uint8_t worst;
  std::array<std::uint8_t, 6> raw;  // least significant first
  std::uint8_t threshold;
};

// Loads the table as the disk hands the pages out: the flag word high byte first.
void Load(CSataSMARTInfo& info, std::initializer_list<Attribute> attributes) {
  for (const Attribute& a : attributes) {
    std::uint8_t* entry = info.Data.data() + SmartAttributeOffset(a.position);
    entry[0] = a.id;
    // Flags 0x0133 become the bytes 01 33 here, and the parsed text shows the second one as
    // "0033".
    entry[1] = static_cast<std::uint8_t>(a.flags >> 8);
    entry[2] = static_cast<std::uint8_t>(a.flags & 0xFF);
    entry[3] = a.current;
    entry[4] = a.worst;
    std::copy(a.raw.begin(), a.raw.end(), entry + 5);
    // The threshold entry's id byte is not filled in, so a threshold is found by its position, not
    // by its id.
    info.Thresholds[SmartAttributeOffset(a.position) + 1] = a.threshold;
  }
}

TEST(SmartInfo, EmptyPositionsAreSkippedAndEntriesArePackedFromTheFirst) {
  CSataSMARTInfo info;
  // Positions 1 and 2 keep id 0, so the attribute at position 3 must land in Entries[1].
  Load(info, {{0, 1, 0x000F, 100, 99, {}, 6}, {3, 9, 0x0032, 98, 97, {}, 0}});
  EXPECT_EQ(info.Parse(6), 1);
  ASSERT_EQ(info.Count, 2);
  EXPECT_EQ(info.Entries[0].IdText, L"01 (1)");
  EXPECT_EQ(info.Entries[0].Name, L"Raw Read Error Rate");
  EXPECT_EQ(info.Entries[0].CurrentText, L"100");
  EXPECT_EQ(info.Entries[0].WorstText, L"99");
  EXPECT_EQ(info.Entries[0].ThresholdText, L"6");
  EXPECT_EQ(info.Entries[1].IdText, L"09 (9)");
  EXPECT_EQ(info.Entries[1].Name, L"Power On Hours");
}

TEST(SmartInfo, FlagsShowTheirLowByteAndBitOneMeansUpdatedAlways) {
  struct Case {
    std::uint16_t flags;
    const wchar_t* flagsText;
    const wchar_t* updateText;
  };
  // 0x32 and 0x33 have bit 1 set; 0x01 has only bit 0 and so reads "Offline".
  for (const Case& c :
       {Case {0x0032, L"0032", L"Always"}, Case {0x0001, L"0001", L"Offline"}, Case {0x0133, L"0033", L"Always"}}) {
    CSataSMARTInfo info;
    Load(info, {{0, 5, c.flags, 100, 100, {}, 0}});
    info.Parse(1);
    EXPECT_EQ(info.Entries[0].FlagsText, c.flagsText) << c.flags;
    EXPECT_EQ(info.Entries[0].UpdateText, c.updateText) << c.flags;
  }
}

TEST(SmartInfo, RawBytesArePrintedMostSignificantFirst) {
  CSataSMARTInfo info;
  // Position 29 is the last of the page's 30 slots, so this also covers the end of the table.
  Load(info, {{29, 0xF1, 0x0032, 100, 100, {0x01, 0x02, 0x03, 0x04, 0x05, 0xAB}, 0}});
  info.Parse(1);
  ASSERT_EQ(info.Count, 1);
  EXPECT_EQ(info.Entries[0].RawText, L"ab 05 04 03 02 01");
  EXPECT_EQ(info.Entries[0].IdText, L"F1 (241)");
}

TEST(SmartInfo, AZeroPageGivesNoEntriesAndLeavesOldEntriesAlone) {
  CSataSMARTInfo info;
  info.Count = 3;
  info.Entries[0].Name = L"left over";
  // The result is 1 even with nothing found; only Count tells which entries are current.
  EXPECT_EQ(info.Parse(1), 1);
  EXPECT_EQ(info.Count, 0);
  EXPECT_EQ(info.Entries[0].Name, L"left over");
}

TEST(SmartAttributeNames, ACustomerTableWinsOverTheGeneralOneAndUnknownIdsAreNamedSo) {
  struct Case {
    std::uint8_t id;
    std::int32_t customer;
    const wchar_t* name;
  };
  // Id 181 has no name for customer 6, while 177 gets the same one for customers 0 and 2.
  const Case cases[] = {
      {181, 1, L"Program Fail Count"},
      {181, 2, L"Non-4K Aligned Access Count"},
      {181, 6, L"Unknown_Attribute"},
      {173, 6, L"Unknown_Attribute"},
      {173, 3, L"Wear Leveling Count"},
      {177, 0, L"Wear Leveling Count"},
      {177, 2, L"Wear Leveling Count"},
      {180, 2, L"Erase Fail Count (Worst Case Component)"},
      {180, 3, L"Normalized Reserved Block Remaining"},
      {180, 1, L"Unused Reserved Block Count (SSD total)"},
      {192, 9, L"Unexpected Power Loss Count"},
      {192, 1, L"Unknown_Attribute"},
      {242, 4, L"Lifetime reads from the host"},
      {0, 1, L"Unknown_Attribute"},
  };
  for (const Case& c : cases) {
    // The int conversion makes a failure print the id as a number instead of a character.
    EXPECT_EQ(GetSmartAttributeName(c.id, c.customer), c.name) << "id " << int {c.id} << " customer " << c.customer;
  }
}

}  // namespace
}  // namespace flox
