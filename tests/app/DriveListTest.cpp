// The drive list as data: columns, which rows may be ticked, and the colours of cells.
#include "app/DriveList.h"

#include <gtest/gtest.h>

namespace flox {
namespace {

using platform::CellStyle;

TEST(DriveList, ElevenColumnsInTheirOrderWithTheFirstLeftAligned) {
  const auto columns = DriveListColumns();
  // Stops here on a wrong count, because the loop runs to columns.size() and would index past the
  // eleven expected headers and widths.
  ASSERT_EQ(columns.size(), 11u);
  const std::vector<std::wstring_view> headers {L"",     L"No", L"Update", L"Volume",       L"Name",    L"Serial",
                                                L"PPID", L"FW", L"Cap",    L"Health Check", L"Progress"};
  const std::vector<int> widths {25, 30, 60, 70, 150, 120, 120, 80, 60, 90, 120};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].header, headers[i]);
    EXPECT_EQ(columns[i].width, widths[i]);
    EXPECT_EQ(columns[i].alignment, i == 0 ? platform::ColumnAlignment::Left : platform::ColumnAlignment::Right);
  }
}

TEST(DriveList, ReadyFailAndSuccessRowsMayBeTickedInAnyLetterCase) {
  for (const wchar_t* status : {L"Ready", L"Fail", L"Success", L"READY", L"success"}) {
    EXPECT_TRUE(IsTickableStatus(status)) << status;
  }
  // The status is compared as a whole: "Successful" and "Failed" begin with tickable words and are
  // still refused.
  for (const wchar_t* status : {L"Not support", L"", L"Successful", L"Failed"}) {
    EXPECT_FALSE(IsTickableStatus(status)) << status;
  }
}

// One cell of the list: the status of its row, its column and its own text, which are the three
// inputs of DriveListCellStyle.
struct StyleCase {
  const wchar_t* status;
  int column;
  const wchar_t* cellText;
  CellStyle expected;
};

// A colour passed as nullopt stays unset in the style, so a case can expect a background alone, as
// the Fail and Success cells do.
CellStyle Colours(std::optional<platform::Colour> text, std::optional<platform::Colour> background) {
  CellStyle style;
  style.text = text;
  style.background = background;
  return style;
}

// Besides its grey colours, such a cell is expected to be drawn as not selected.
CellStyle NotSupported() {
  CellStyle style = Colours(kNotSupportText, kNotSupportBackground);
  style.drawAsNotSelected = true;
  return style;
}

// The style expected of the progress cell in a tickable row: default drawing is skipped and no
// colours are set.
CellStyle Covered() {
  CellStyle style;
  style.skipDefaultDrawing = true;
  return style;
}

class CellColours : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CellColours, FollowTheRowStatusTheColumnAndTheVerdict) {
  const StyleCase& cell = GetParam();
  EXPECT_EQ(DriveListCellStyle(cell.status, cell.column, cell.cellText), cell.expected)
      << cell.status << " column " << cell.column;
}

// Row status is weighed before the column: a "Not support" row is grey even in the progress cell,
// which is Covered in Ready and Success rows. In the update cell the status picks red or green, in
// any letter case. In the health cell the text decides: "Need to Replace" gives white on red,
// "Healthy Drive" white on blue, and an empty text leaves the cell plain. Cases are named by
// position, so one inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cells, CellColours,
                         ::testing::Values(
                             // A row that cannot be ticked is grey in every cell, the progress cell included.
                             StyleCase {L"Not support", kColumnName, L"Other SSD", NotSupported()},
                             StyleCase {L"Not support", kColumnUpdate, L"Not support", NotSupported()},
                             StyleCase {L"Not support", kColumnProgress, L"", NotSupported()},
                             StyleCase {L"Ready", kColumnUpdate, L"Ready", CellStyle {}},
                             StyleCase {L"Ready", kColumnProgress, L"", Covered()},
                             StyleCase {L"Fail", kColumnUpdate, L"Fail", Colours(std::nullopt, kRed)},
                             StyleCase {L"FAIL", kColumnUpdate, L"FAIL", Colours(std::nullopt, kRed)},
                             StyleCase {L"Fail", kColumnHealth, L"", CellStyle {}},
                             StyleCase {L"Success", kColumnUpdate, L"Success", Colours(std::nullopt, kGreen)},
                             StyleCase {L"Success", kColumnHealth, L"Healthy Drive", Colours(kWhite, kBlue)},
                             StyleCase {L"Success", kColumnHealth, L"Need to Replace", Colours(kWhite, kRed)},
                             StyleCase {L"Success", kColumnHealth, L"need to replace", Colours(kWhite, kRed)},
                             StyleCase {L"Success", kColumnFw, L"N1550X08", CellStyle {}},
                             StyleCase {L"Success", kColumnProgress, L"", Covered()}),
                         [](const auto& info) { return "Cell" + std::to_string(info.index); });

}  // namespace
}  // namespace flox
