#pragma once
// The change history record of a drive an update run wrote to: what the run did to it, taken
// from the facts it gathered for its report, written as soon as the drive is finished.
#include <optional>
#include <string>

#include "app/ChangeHistory.h"
#include "app/RunReport.h"

namespace flox {

// The record of a drive the run has finished with, when the run sent it a firmware write or
// tried to (a download that failed on its first segment was still aimed at the drive); none
// in a dry run, for a drive left current, or one the run gave up on before sending anything.
// time is the moment the record is written, as the history writes it.
std::optional<ChangeRecord> UpdateDriveRecord(const RunReport& run, const DriveReport& drive, const std::string& time);

}  // namespace flox
