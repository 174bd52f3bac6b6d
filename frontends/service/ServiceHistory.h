#pragma once
// The change history's record of what a command did to a drive: the drive as the command
// found it, the change the command noted (ServiceRun::change), the moment, and the drive's
// power cycles and power-on hours then, appended through the writer every program uses.
#include <string_view>

#include "app/ChangeHistory.h"
#include "app/HistoryWriter.h"
#include "service/ServiceCommand.h"

namespace flox::service {

// The fields of a record that name the drive, taken before the command runs: a command
// that changes the drive's serial number or model changes what its disk object reports.
ChangeRecord DriveAsFound(const ServiceRun& run);

// Appends the record of the change the command noted, with the outcome its exit code
// (status) says; drive is the disk object the command worked on, whose SMART data gives
// the counters. Nothing, not even that read, when the command noted no change or the
// history is off.
void RecordChange(HistoryWriter& history, std::wstring_view command, ChangeRecord asFound, const ServiceRun& run,
                  CDisk& drive, int status);

}  // namespace flox::service
