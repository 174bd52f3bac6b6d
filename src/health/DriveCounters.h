#pragma once
// The counters that tell whether a drive has been restarted since a moment, and how long it
// has run: its power cycles and power-on hours, from the SMART page a drive of either bus
// hands out. A check after an update compares them with what the run saw.
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "health/SmartInfo.h"

namespace flox {

// SMART attribute ids of the two counters on a SATA drive.
inline constexpr int kSmartPowerOnHours = 9;
inline constexpr int kSmartPowerCycleCount = 12;

struct DriveCounters {
  std::optional<std::uint64_t> powerCycles;   // none when the drive does not tell it
  std::optional<std::uint64_t> powerOnHours;  // none when the drive does not tell it
  bool operator==(const DriveCounters&) const = default;
};

// The raw value (all six bytes) of every attribute a SATA SMART data page carries, by id.
// Position 0 holds no attribute when its id is 0; an id that appears twice keeps its first
// position's value, the one a drive's own tools show.
std::map<int, std::uint64_t> SmartRawValues(std::span<const std::uint8_t, kSmartPageSize> smartData);

// Attributes 12 and 9 of a SATA SMART data page.
DriveCounters SataDriveCounters(std::span<const std::uint8_t, kSmartPageSize> smartData);

// The Power Cycles and Power On Hours counters of an NVMe SMART / Health log page; a page
// shorter than the log, or a counter beyond 64 bits (no drive lives that long, so the page
// is not what it claims), gives none for that counter.
DriveCounters NvmeDriveCounters(std::span<const std::uint8_t> healthLog);

// The counters of the SMART page a drive of either bus hands out (GetSMARTData), cut to the
// length the drive reported: the Health log of an NVMe drive, else the SATA data page (none
// when the page is short).
DriveCounters SmartPageCounters(std::span<const std::uint8_t> page, bool nvme);

}  // namespace flox
