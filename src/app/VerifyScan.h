#pragma once
// The drives of the open machine as a check after a restart sees them: what each runs now
// and its power-cycle count, read without sending anything that changes a drive.
#include <optional>
#include <string>
#include <vector>

#include "app/VerifyRun.h"

namespace flox {

// Scans the machine (the drives this tool updates, the maker's NVMe drives and any other
// SATA drive, which only a history record brings into the check) and reads from each its
// running revision (IDENTIFY; on NVMe the identify data, or the firmware slot log when that
// cannot be read) and its SMART counters, in the order of their drive numbers. Nothing, with the reason in problem,
// when the scan could not be made. The disk manager is left empty again.
std::optional<std::vector<FoundDrive>> ScanDrivesNow(std::wstring& problem);

}  // namespace flox
