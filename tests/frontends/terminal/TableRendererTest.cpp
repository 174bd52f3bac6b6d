// The drive list as the terminal writes it.
#include "terminal/TableRenderer.h"

#include <gtest/gtest.h>

#include "app/DriveList.h"

namespace flox::terminal {
namespace {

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
  EXPECT_EQ(lines, (std::vector<std::string> {
                       "# |     | Update |          Progress ",
                       "--+-----+--------+-------------------",
                       "1 | [x] |  Ready | [#####.....]  50% ",
                       "2 | [ ] |   Fail |                   "}));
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
  EXPECT_NE(palette[3].find("|\x1b[48;5;196m   Fail \x1b[0m|"), std::string::npos) << palette[3];
  EXPECT_NE(palette[3].find("\x1b[38;5;231;48;5;21m"), std::string::npos);
  EXPECT_EQ(palette[2].find('\x1b'), std::string::npos);  // default cells stay plain

  const std::vector<std::string> exact = RenderTable(table, ColourMode::TrueColour);
  EXPECT_NE(exact[3].find("\x1b[48;2;255;0;0m"), std::string::npos);
  EXPECT_EQ(RenderTable(table, ColourMode::None), RenderTable(SmallTable(), ColourMode::None));
}

struct ProgressCase {
  ProgressState state;
  const wchar_t* text;
};

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, ShowsThePositionWithinTheRange) {
  EXPECT_EQ(ProgressText(GetParam().state), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Positions, Progress,
                         ::testing::Values(ProgressCase {{0, 4772, 0}, L"[..........]   0%"},
                                           ProgressCase {{0, 4772, 4736}, L"[#########.]  99%"},
                                           ProgressCase {{0, 4772, 4772}, L"[##########] 100%"},
                                           ProgressCase {{0, 0, 0}, L"[..........]   0%"},
                                           ProgressCase {{0, 100, 250}, L"[##########] 100%"}));

struct PaletteCase {
  platform::Colour colour;
  int index;
};

class Palette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(Palette, PicksTheNearestXtermColour) {
  EXPECT_EQ(NearestPaletteIndex(GetParam().colour), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Colours, Palette,
                         ::testing::Values(PaletteCase {kRed, 196}, PaletteCase {kGreen, 46},
                                           PaletteCase {kBlue, 21}, PaletteCase {kWhite, 231},
                                           PaletteCase {kNotSupportText, 248}));

}  // namespace
}  // namespace flox::terminal
