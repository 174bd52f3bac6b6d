// A restart of the simulated computer: the power cycle every drive sees, whether it is a
// physical drive or a member behind a RAID adapter.
#include "platform/sim/SimMachine.h"

namespace flox::platform::sim {

void SimMachine::Restart() {
  for (auto& [number, drive] : parts_.drives) {
    if (drive.drive) drive.drive->Restart();
    if (drive.nvme) drive.nvme->Reset();
  }
  for (auto& [number, port] : parts_.ports) {
    for (const CsmiMember& member : port->members()) {
      if (member.drive) member.drive->Restart();
      if (member.nvme) member.nvme->Reset();
    }
  }
}

}  // namespace flox::platform::sim
