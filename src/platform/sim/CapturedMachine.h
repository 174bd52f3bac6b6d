#pragma once
// A machine file recorded from a real computer, so that the simulator replays its drives:
// what each drive answered to IDENTIFY, the two SMART reads and the PPID log read, how it
// is attached, and what its row showed there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/sim/SimMachine.h"

namespace flox::platform::sim {

struct CapturedDrive {
  int number = 0;
  std::string deviceNode;  // "/dev/sda": kept as a comment
  bool opened = true;      // false: the drive could not be opened
  std::uint32_t busType = 11;
  std::optional<ScsiAddress> scsi;
  std::string volumeText;              // the row's Volume text there
  std::optional<SectorPage> identify;  // none: the drive answered no ATA command
  std::optional<SectorPage> smartData;
  std::optional<SectorPage> smartThresholds;
  std::optional<SectorPage> ppidLog;  // none: the drive has no log 0x9A
};

// The machine file, "captured_from": "linux". anonymize replaces each drive's serial
// number and the identifier part of its PPID by fakes made from the drive number (stable
// from one capture to the next, and telling nothing of the real ones; the PPID keeps its
// revision) and clears the world wide name and the media serial number of IDENTIFY.
std::string CapturedMachineJson(std::vector<CapturedDrive> drives, bool anonymize);

}  // namespace flox::platform::sim
