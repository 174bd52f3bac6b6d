// The drive list as the terminal writes it.
#include "terminal/TableRenderer.h"

#include <gtest/gtest.h>

#include "app/DriveList.h"
#include "terminal/Console.h"

namespace flox::terminal {
namespace {

// Hand-built tables go through fitting and rendering, and the resulting lines are compared as
// text. FitTable turns a table and a width into a layout that says which columns are shown, how
// wide they are and whether the compact form is used; RenderTable then writes the header, a rule
// and one line per row from it, or the full table when no layout is given. The row details, the
// progress text and the palette lookup are checked on their own.
TableView SmallTable() {
  TableView table;
  table.columns = {{L"", platform::ColumnAlignment::Left},
                   {L"Update", platform::ColumnAlignment::Right},
                   {L"Progress", platform::ColumnAlignment::Right}};
  TableRow ready {true, {L"", L"Ready", L""}, ProgressState {0, 4772, 2386}};
  TableRow failed {false, {L"", L"Fail", L""}, std::nullopt};
  table.rows = {ready, failed};
  return table;
}

TEST(TableRenderer, WritesARowNumberTheTickAndTheCellsInTheirAlignment) {
  const std::vector<std::string> lines = RenderTable(SmallTable(), ColourMode::None);
  // The progress cell is 17 characters wide, a 12-character bar and a 5-character percentage, and
  // its column keeps that width in the row that has no progress.
  EXPECT_EQ(lines, (std::vector<std::string> {
                       "# |     | Update |          Progress ", "--+-----+--------+-------------------",
                       "1 | [x] |  Ready | [#####.....]  50% ", "2 | [ ] |   Fail |                   "}));
}

TEST(TableRenderer, ColoursEachCellAsTheApplicationStyledIt) {
  TableView table = SmallTable();
  platform::CellStyle failed;
  failed.background = kRed;
  platform::CellStyle verdict;
  verdict.text = kWhite;
  verdict.background = kBlue;
  table.styles = {{{}, {}, {}}, {{}, failed, verdict}};

  const std::vector<std::string> palette = RenderTable(table, ColourMode::Palette256);
  // The colour covers the cell's padding up to the bars, and the reset comes before the next bar
  // so that the colour does not run on.
  EXPECT_NE(palette[3].find("|\x1b[48;5;196m   Fail \x1b[0m|"), std::string::npos) << palette[3];
  EXPECT_NE(palette[3].find("\x1b[38;5;231;48;5;21m"), std::string::npos);
  EXPECT_EQ(palette[2].find('\x1b'), std::string::npos);  // default cells stay plain

  const std::vector<std::string> exact = RenderTable(table, ColourMode::TrueColour);
  EXPECT_NE(exact[3].find("\x1b[48;2;255;0;0m"), std::string::npos);
  // Without colours, a styled table must give the same text as an unstyled one.
  EXPECT_EQ(RenderTable(table, ColourMode::None), RenderTable(SmallTable(), ColourMode::None));
}

// The drive list as the window hands it over: eleven columns, the texts that may be cut
// ranked as the window ranks them, and two drives, the second one done.
TableView DriveTable() {
  TableView table;
  for (const DriveListColumnLayout& column : DriveListColumns()) {
    table.columns.push_back({std::wstring(column.header), column.alignment});
  }
  // Only ranked columns may be cut or left out. At 80 columns ranks 4 and 3 are gone while 2 and 1
  // remain, cut; the columns without a rank stay whole at any width.
  table.columns[kColumnSerial].yieldRank = 1;
  table.columns[kColumnName].yieldRank = 2;
  table.columns[kColumnVolume].yieldRank = 3;
  table.columns[kColumnPpid].yieldRank = 4;
  table.columns[kColumnName].cutLast = true;
  TableRow first {true,
                  {L"", L"0", L"Ready", L"C,D", L"Varnex QX211 SATA 256GB", L"VX2110000100",
                   L"KR0PN1234567890ABCDEA00 ", L"N1550X07", L"256 GB", L"", L""},
                  ProgressState {0, 4772, 2386}};
  TableRow second {true,
                   {L"", L"3", L"Success", L"Unallocated", L"Varnex QX211 SATA 1TB", L"VX2110000103",
                    L"KR0PN1234567890ABCDGA02 ", L"N1550X08", L"1024 GB", L"Need to Replace", L""},
                   ProgressState {0, 4772, 4772}};
  table.rows = {first, second};
  return table;
}

bool Contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

TEST(TableFitting, AtAnyWidthEveryLineFitsAndTheStatusColumnsStayWhole) {
  const TableView table = DriveTable();
  for (const std::size_t width : {80u, 100u, 120u, 150u}) {
    const std::vector<std::string> lines = RenderTable(table, ColourMode::None, FitTable(table, width));
    for (const std::string& line : lines) EXPECT_LE(VisibleWidth(line), width) << width << ": " << line;
    for (const char* header : {"No", "Update", "FW", "Cap", "Health Check", "Progress"}) {
      EXPECT_TRUE(Contains(lines[0], header)) << width << ": " << header;
    }
    for (const char* text : {"Ready", "N1550X07", "256 GB", "50%"}) {
      EXPECT_TRUE(Contains(lines[2], text)) << width << ": " << text;
    }
    for (const char* text : {"Success", "N1550X08", "1024 GB", "Need to Replace", "100%"}) {
      EXPECT_TRUE(Contains(lines[3], text)) << width << ": " << text;
    }
    // Whatever is cut, the serial numbers still tell the two drives apart.
    EXPECT_TRUE(Contains(lines[2], "0100") && Contains(lines[3], "0103")) << width;
  }
}

TEST(TableFitting, OnEightyColumnsTheTableTurnsCompactLeavesOutPpidAndVolumeAndCutsInTheMiddle) {
  const TableView table = DriveTable();
  // The compact form drops the bars and the progress bar, keeping one blank between columns and
  // the bare percentage. The ten shown columns, row number included, take 71 characters and the
  // nine blanks between them bring the line to exactly 80.
  const TableLayout layout = FitTable(table, 80);
  EXPECT_TRUE(layout.compact);
  EXPECT_TRUE(layout.cut);
  // The ellipsis takes one column and the rest is split with the larger half at the end: a name of
  // 12 keeps 5 characters before and 6 after, a serial of 8 keeps 3 and 4. The end matters because
  // that is where the two serials differ.
  EXPECT_EQ(RenderTable(table, ColourMode::None, layout),
            (std::vector<std::string> {
                "#     No  Update         Name   Serial       FW     Cap    Health Check Progress",
                "- --- -- ------- ------------ -------- -------- ------- --------------- --------",
                "1 [x]  0   Ready Varne\u2026 256GB VX2\u20260100 N1550X07  256 GB                      50%",
                "2 [x]  3 Success Varne\u2026TA 1TB VX2\u20260103 N1550X08 1024 GB Need to Replace     100%"}));
}

TEST(TableFitting, TheNameIsCutOnlyOnceEveryOtherCutTextIsAsShortAsItMayGet) {
  const TableView table = DriveTable();
  // A width of 0 means no limit, so this layout holds the uncut width of each column.
  const TableLayout natural = FitTable(table, 0);
  const std::size_t full = VisibleWidth(RenderTable(table, ColourMode::None)[0]);
  bool nameCut = false;
  for (std::size_t width = full; width >= 60; --width) {
    const TableLayout layout = FitTable(table, width);
    // Only widths at which the name is shown but shortened say anything about the order of
    // cutting.
    if (layout.widths[kColumnName] >= natural.widths[kColumnName] || !layout.shown[kColumnName]) continue;
    nameCut = true;
    for (const int column : {kColumnSerial, kColumnVolume, kColumnPpid}) {
      // A cut column keeps at least 8 characters and never gets narrower than its header.
      const std::size_t shortest = std::max<std::size_t>(8, table.columns[column].header.size());
      EXPECT_TRUE(!layout.shown[column] || layout.widths[column] == shortest) << width << ": column " << column;
    }
  }
  EXPECT_TRUE(nameCut);  // the widths tried reach the point where the name must give
}

TEST(TableFitting, AWideEnoughScreenOrNoLimitGivesTheFullTable) {
  const TableView table = DriveTable();
  const std::vector<std::string> full = RenderTable(table, ColourMode::None);
  EXPECT_FALSE(FitTable(table, 0).cut);
  // A screen exactly as wide as the full table must not trigger any cutting; this is the boundary
  // case.
  EXPECT_EQ(RenderTable(table, ColourMode::None, FitTable(table, VisibleWidth(full[0]))), full);
  EXPECT_TRUE(Contains(full[2], "| Varnex QX211 SATA 256GB |"));
  EXPECT_TRUE(Contains(full[2], "| [#####.....]  50% "));
}

TEST(TableFitting, AScreenTooNarrowForTheStatusColumnsLeavesOutEveryYieldingColumnAndWraps) {
  const TableView table = DriveTable();
  const TableLayout layout = FitTable(table, 20);
  EXPECT_TRUE(layout.compact);
  for (const int column : {kColumnVolume, kColumnName, kColumnSerial, kColumnPpid}) {
    EXPECT_FALSE(layout.shown[static_cast<std::size_t>(column)]) << column;
  }
  const std::vector<std::string> lines = RenderTable(table, ColourMode::None, layout);
  // Even without the four yielding columns the line is 58 characters long, so on 20 columns the
  // terminal wraps it rather than a status text being lost.
  EXPECT_EQ(lines[3], "2 [x]  3 Success N1550X08 1024 GB Need to Replace     100%");
}

TEST(TableFitting, ACutCellKeepsItsColours) {
  TableView table = DriveTable();
  platform::CellStyle failed;
  failed.background = kRed;
  // The first row's style list is left empty, which means default cells; the second has one style
  // for each of the 11 columns.
  table.styles = {{}, std::vector<platform::CellStyle>(11)};
  table.styles[1][kColumnName] = failed;
  const std::vector<std::string> lines = RenderTable(table, ColourMode::Palette256, FitTable(table, 80));
  EXPECT_TRUE(Contains(lines[3], " \x1b[48;5;196mVarne\u2026TA 1TB\x1b[0m ")) << lines[3];
}

TEST(RowDetails, ShowEveryTextOfTheRowWholeWithTheFullProgressBar) {
  // Values start two characters past "Health Check", the longest label. The tick column has no
  // header and is left out, an empty cell still shows its label, and the extra pair follows the
  // table's own columns.
  const std::vector<std::wstring> lines = RowDetails(DriveTable(), 0, {{L"Device", L"/dev/sda"}});
  EXPECT_EQ(lines, (std::vector<std::wstring> {L"No            0", L"Update        Ready", L"Volume        C,D",
                                               L"Name          Varnex QX211 SATA 256GB", L"Serial        VX2110000100",
                                               L"PPID          KR0PN1234567890ABCDEA00 ", L"FW            N1550X07",
                                               L"Cap           256 GB", L"Health Check  ",
                                               L"Progress      [#####.....]  50%", L"Device        /dev/sda"}));
  // Rows count from 0, so 2 is just past the last of the two drives and gives no lines.
  EXPECT_TRUE(RowDetails(DriveTable(), 2).empty());
}

// The state is written as lower bound, upper bound, position.
struct ProgressCase {
  ProgressState state;
  const wchar_t* text;
};

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, ShowsThePositionWithinTheRange) { EXPECT_EQ(ProgressText(GetParam().state), GetParam().text); }

// Percentage and bar both round down: 4736 of 4772 is 99.2 percent, so 99% and nine marks, and the
// full bar appears only at the end. An empty range counts as 0% instead of dividing by zero, and a
// position past the upper bound is held at 100%.
INSTANTIATE_TEST_SUITE_P(Positions, Progress,
                         ::testing::Values(ProgressCase {{0, 4772, 0}, L"[..........]   0%"},
                                           ProgressCase {{0, 4772, 4736}, L"[#########.]  99%"},
                                           ProgressCase {{0, 4772, 4772}, L"[##########] 100%"},
                                           ProgressCase {{0, 0, 0}, L"[..........]   0%"},
                                           ProgressCase {{0, 100, 250}, L"[##########] 100%"}),
                         [](const auto& info) {
                           // The case name is built from its numbers, so two cases with the same
                           // state would clash; test names must be unique.
                           const ProgressState& state = info.param.state;
                           return "Position" + std::to_string(state.position) + "In" + std::to_string(state.lower) +
                                  "To" + std::to_string(state.upper);
                         });

struct PaletteCase {
  platform::Colour colour;
  int index;
};

class Palette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(Palette, PicksTheNearestXtermColour) { EXPECT_EQ(NearestPaletteIndex(GetParam().colour), GetParam().index); }

// The pure colours fall on corners of the 6x6x6 cube, numbered 16 + 36 red + 6 green + blue with
// levels 0 to 5: red is 16 + 180 = 196, white 16 + 215 = 231. Index 248 lies in the grey ramp that
// starts at 232, so the search has to cover both ranges.
INSTANTIATE_TEST_SUITE_P(Colours, Palette,
                         ::testing::Values(PaletteCase {kRed, 196}, PaletteCase {kGreen, 46}, PaletteCase {kBlue, 21},
                                           PaletteCase {kWhite, 231}, PaletteCase {kNotSupportText, 248}),
                         [](const auto& info) {
                           const platform::Colour& colour = info.param.colour;
                           return "Red" + std::to_string(colour.red) + "Green" + std::to_string(colour.green) + "Blue" +
                                  std::to_string(colour.blue);
                         });

}  // namespace
}  // namespace flox::terminal
