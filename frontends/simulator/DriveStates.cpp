#include "simulator/DriveStates.h"

#include "platform/sim/HexText.h"

namespace flox::simulator {
namespace {

using platform::sim::SimNvmeController;
using platform::sim::SimSataDrive;

DriveState StateOf(std::string name, const SimSataDrive& drive) {
  return {std::move(name), drive.firmwareRevision(), drive.pendingFirmware(),
          platform::sim::RawValue(drive.smart(), platform::sim::kSmartPowerCycleCount)};
}

DriveState StateOf(std::string name, const SimNvmeController& controller) {
  DriveState state {std::move(name), controller.firmwareRevision(), std::nullopt, controller.powerCycles()};
  if (const auto after = controller.imageAfterReset()) state.waiting = after->revision;
  return state;
}

std::string PowerCycles(const DriveState& state) {
  return state.powerCycles ? ", power cycles " + std::to_string(*state.powerCycles) : std::string();
}

}  // namespace

std::vector<DriveState> ReadDriveStates(const platform::sim::SimMachine& machine) {
  std::vector<DriveState> states;
  for (const auto& [number, drive] : machine.drives()) {
    const std::string name = "drive " + std::to_string(number);
    if (drive.drive) states.push_back(StateOf(name, *drive.drive));
    if (drive.nvme) states.push_back(StateOf(name, *drive.nvme));
  }
  for (const auto& [number, port] : machine.ports()) {
    for (const platform::sim::CsmiMember& member : port->members()) {
      const std::string name =
          "port " + std::to_string(number) + " member " + platform::sim::FormatHex(member.sasAddress);
      if (member.drive) states.push_back(StateOf(name, *member.drive));
      if (member.nvme) states.push_back(StateOf(name, *member.nvme));
    }
  }
  return states;
}

std::vector<std::string> RestartLines(const std::vector<DriveState>& before, const std::vector<DriveState>& after) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const DriveState& was = before[i];
    const DriveState& now = after[i];
    // A RAID volume shows as a drive without firmware of its own: nothing to tell.
    if (was.running.empty() && now.running.empty() && !was.waiting) continue;
    std::string line = now.name + ": runs " + now.running;
    if (was.waiting && now.running == *was.waiting && now.running != was.running) {
      line += " (was " + was.running + ")";
    } else if (was.waiting && now.running != *was.waiting) {
      line += " (the new image " + *was.waiting + " failed its check at boot)";
    }
    lines.push_back(line + PowerCycles(now));
  }
  return lines;
}

}  // namespace flox::simulator
