#pragma once
// The change history records of one update run: what the run did to each drive it wrote
// to, taken from the facts it gathered for its report.
#include <string>
#include <vector>

#include "app/ChangeHistory.h"
#include "app/RunReport.h"

namespace flox {

// One record for every drive the run sent a firmware write to, or tried to (a download that
// failed on its first segment was still aimed at the drive); none for a dry run, a drive
// left current, or a drive the run gave up on before sending anything. time is the moment
// the records are written, as the history writes it.
std::vector<ChangeRecord> UpdateRunRecords(const RunReport& run, const std::string& time);

}  // namespace flox
