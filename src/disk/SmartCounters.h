#pragma once
// A drive's power cycles and power-on hours as it tells them now, read from its SMART page
// (the Health log on NVMe): what a record of a change and a check after a restart compare.
#include "disk/Disk.h"
#include "health/DriveCounters.h"

namespace flox {

// One SMART read; none of either counter when the drive does not give the page.
DriveCounters ReadDriveCounters(CDisk& disk);

}  // namespace flox
