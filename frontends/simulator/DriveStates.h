#pragma once
// What each drive of a simulated machine runs and holds waiting for the restart, and the
// lines that tell a person what a restart changed.
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimMachine.h"

namespace flox::simulator {

struct DriveState {
  std::string name;                          // "drive 0", "port 2 member 5000c500a1b2c3d4"
  std::string running;                       // the revision the drive runs
  std::optional<std::string> waiting;        // an image taken and waiting for the restart
  std::optional<std::uint64_t> powerCycles;  // none: the drive does not count them
};

// Every drive and port member, physical drives first, in number order.
std::vector<DriveState> ReadDriveStates(const platform::sim::SimMachine& machine);

// One line per drive: what it runs after the restart, and what became of the image that
// waited for it. before and after come from ReadDriveStates of one machine.
std::vector<std::string> RestartLines(const std::vector<DriveState>& before, const std::vector<DriveState>& after);

}  // namespace flox::simulator
