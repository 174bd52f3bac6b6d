#pragma once
// Rules of the update run that stand apart from the window (the run itself is
// CFLOX_WindowsDlg::RunUpdate).
#include <span>
#include <string_view>
#include <vector>

namespace flox {

class CDiskManager;

// A model-table row's PPID revision is written unless it is empty or "0".
bool IsPpidRevisionToWrite(std::wstring_view revision);

// How a parallel run splits the ticked rows (in row order) among its workers: one group
// per worker, whose rows are updated one after another in row order, the groups at the
// same time. Rows whose drives are CSMI members behind the same SCSI port share a group,
// so that the members of a RAID set are never updated at the same time; every other row
// is a group of its own. Groups are in the order of their first rows.
std::vector<std::vector<int>> ParallelUpdateGroups(std::span<const int> rows, const CDiskManager& manager);

}  // namespace flox
