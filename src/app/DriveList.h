#pragma once
// The drive list of the main window as data: its columns, the status texts of a row, which
// rows may be ticked, and how each cell is coloured. Every front end shows the list from
// these.
#include <span>
#include <string_view>

#include "platform/DialogToolkit.h"

namespace flox {

enum DriveListColumn : int {
  kColumnCheck = 0,   // the tick only
  kColumnNo = 1,      // physical drive number
  kColumnUpdate = 2,  // the row's status
  kColumnVolume = 3,
  kColumnName = 4,
  kColumnSerial = 5,
  kColumnPpid = 6,
  kColumnFw = 7,
  kColumnCap = 8,
  kColumnHealth = 9,
  kColumnProgress = 10,  // the row's progress bar
};

struct DriveListColumnLayout {
  std::wstring_view header;
  int width = 0;  // pixels
  platform::ColumnAlignment alignment = platform::ColumnAlignment::Right;
};

// The eleven columns in their order.
std::span<const DriveListColumnLayout> DriveListColumns();

inline constexpr std::wstring_view kStatusReady = L"Ready";
inline constexpr std::wstring_view kStatusNotSupport = L"Not support";
inline constexpr std::wstring_view kStatusFail = L"Fail";
inline constexpr std::wstring_view kStatusSuccess = L"Success";
// What a dry run (--dry-run) shows for a drive it would write.
inline constexpr std::wstring_view kStatusWouldUpdate = L"Would update";
// A drive left alone because it already runs its target revision (--skip-current).
inline constexpr std::wstring_view kStatusCurrent = L"Current";

// What the volume column shows for a drive without volumes.
inline constexpr std::wstring_view kNoVolumeText = L"unallocated";

inline constexpr platform::Colour kNotSupportText {166, 166, 166};
inline constexpr platform::Colour kNotSupportBackground {220, 230, 242};
inline constexpr platform::Colour kRed {255, 0, 0};
inline constexpr platform::Colour kGreen {0, 255, 0};
inline constexpr platform::Colour kBlue {0, 0, 255};
inline constexpr platform::Colour kWhite {255, 255, 255};

// A row may be ticked when its status is "Ready", "Fail" or "Success", in any letter case,
// or one of the statuses a dry run or a skipped current drive leaves.
bool IsTickableStatus(std::wstring_view status);

// How a cell is drawn, from the row's status, the column and the cell's own text. A
// tickable row's progress cell is covered by its progress bar (skipDefaultDrawing).
platform::CellStyle DriveListCellStyle(std::wstring_view status, int column, std::wstring_view cellText);

// The control id of a row's progress bar.
inline constexpr int ProgressBarControlId(int row) { return 0x1000 + row; }

}  // namespace flox
