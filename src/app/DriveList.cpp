/*
 * Holds the drive list's column layout and decides how a cell is drawn from its row's status, its
 * column and its text. IsTickableStatus splits the rows first: a row it refuses looks the same in
 * each column, and only the others get colours by column.
 */
#include "app/DriveList.h"

#include <array>

#include "health/HealthVerdict.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

using platform::ColumnAlignment;
using platform::EqualsIgnoringCase;

// A report list always shows its first column left-aligned.
constexpr std::array kColumns {
    DriveListColumnLayout {L"", 25, ColumnAlignment::Left},
    DriveListColumnLayout {L"No", 30},
    DriveListColumnLayout {L"Update", 60},
    DriveListColumnLayout {L"Volume", 70},
    DriveListColumnLayout {L"Name", 150},
    DriveListColumnLayout {L"Serial", 120},
    DriveListColumnLayout {L"PPID", 120},
    DriveListColumnLayout {L"FW", 80},
    DriveListColumnLayout {L"Cap", 60},
    DriveListColumnLayout {L"Health Check", 90},
    DriveListColumnLayout {L"Progress", 120},
};

}  // namespace

std::span<const DriveListColumnLayout> DriveListColumns() { return kColumns; }

// Letter case does not matter, and any status not named here counts as not tickable, which also
// greys the row through DriveListCellStyle.
bool IsTickableStatus(std::wstring_view status) {
  return EqualsIgnoringCase(status, kStatusReady) || EqualsIgnoringCase(status, kStatusFail) ||
         EqualsIgnoringCase(status, kStatusSuccess) || EqualsIgnoringCase(status, kStatusWouldUpdate) ||
         EqualsIgnoringCase(status, kStatusCurrent);
}

platform::CellStyle DriveListCellStyle(std::wstring_view status, int column, std::wstring_view cellText) {
  platform::CellStyle style;
  if (!IsTickableStatus(status)) {
    style.drawAsNotSelected = true;
    style.text = kNotSupportText;
    style.background = kNotSupportBackground;
    return style;
  }
  // Returns before any colour is chosen, as the list's default drawing is skipped for this cell.
  if (column == kColumnProgress) {
    style.skipDefaultDrawing = true;
    return style;
  }
  const bool success = EqualsIgnoringCase(status, kStatusSuccess);
  if (column == kColumnUpdate) {
    if (EqualsIgnoringCase(status, kStatusFail)) style.background = kRed;
    if (success) style.background = kGreen;
  }
  // A dry run and a current drive show the verdict of their SMART read as well.
  const bool checked = EqualsIgnoringCase(status, kStatusWouldUpdate) || EqualsIgnoringCase(status, kStatusCurrent);
  // After a success even an empty cell is coloured, and blue, since only the text kNeedToReplace
  // gives red. With the two checked statuses an empty cell keeps the default style.
  if (column == kColumnHealth && (success || (checked && !cellText.empty()))) {
    style.text = kWhite;
    style.background = EqualsIgnoringCase(cellText, kNeedToReplace) ? kRed : kBlue;
  }
  return style;
}

}  // namespace flox
