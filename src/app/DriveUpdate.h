#pragma once
// One ticked row's drive through the update, in the fixed order: lookup, model-table row,
// image, SMART before (a read only, whose failure stops nothing), download, revision now,
// SMART and verdict, standby, PPID write and read. A dry
// run stops before the download and reads SMART instead; a drive already at its target
// revision is only read when the run skips current drives, and one whose revision cannot
// then be read fails before anything is sent. The
// sequential and the parallel run both go through it; what the row shows goes to an
// IRowDisplay, what the run learns to the row's DriveReport.
#include <optional>
#include <string>

#include "app/RowDisplay.h"
#include "app/RunMode.h"
#include "app/RunReport.h"

namespace flox {

class CDiskManager;
class CVarnexSupportModelInfo;

// What the log line of a drive that went through the whole sequence says after its
// number.
struct DriveResultLine {
  std::wstring serial;
  std::wstring ppid;
  std::wstring health;
};

// Updates the drive of the disk manager's slot row. The manager and the model table are
// only read, and the disk is the row's own, so drives of independent rows may be updated
// on threads of their own. Returns the log line's facts when the drive went through the
// whole sequence; none when it failed (the row then shows "Fail"), when the dry run only
// checked it ("Would update") or when it was left alone as current ("Current").
std::optional<DriveResultLine> UpdateDrive(const CDiskManager& manager, const CVarnexSupportModelInfo& models, int row,
                                           DriveReport& facts, IRowDisplay& display, RunMode mode = {});

// The finished log line "#sequence, serial, PPID, verdict".
std::wstring ResultLogText(std::int32_t sequence, const DriveResultLine& line);

}  // namespace flox
