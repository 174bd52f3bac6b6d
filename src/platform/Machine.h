#pragma once
// The machine the program works on, as a whole: the simulated machine of a file, the drives
// of this computer through its kernel, or another system's drives. The application asks it
// for the services to install and for what the user must know; it never learns which kind
// of machine it has. A front end chooses the machines of its operating system.
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace flox::platform {

// What a program is told when another copy holds the drives (IMachine::LockDrives).
inline constexpr wchar_t kDrivesInUseMessage[] =
    L"Another copy of the update tool is working on these drives. Wait until it has "
    L"finished, then start it again.";

class IMachine {
 public:
  virtual ~IMachine() = default;

  // The storage stack, WMI and lookups to install while the program works on this
  // machine; they live as long as the machine. A member left null is served by the
  // platform's or discovery's fallback.
  virtual Services MachineServices() = 0;

  // What keeps drives of this machine from the list (for example: the program is not
  // root); empty when nothing is in the way.
  virtual std::wstring AccessProblem() = 0;

  // The device node behind a drive number ("/dev/sda"), so that the user knows which disk
  // a row is; empty when the machine has none to show or the number is unknown.
  virtual std::wstring DeviceNode(int driveNumber) const = 0;

  // Keeps the machine's state where the user asked for it (--save-machine); true when
  // there is nothing to keep. False with the reason when it cannot be written.
  virtual bool Save(std::wstring& error) const = 0;

  // Takes the machine's drives for this program alone, for as long as the machine lives,
  // before anything is sent to them: a second copy of the tool (or another front end)
  // started meanwhile must not send a single command. False with what to tell the user
  // when another copy holds them. True with a problem when no lock could be taken at all:
  // the program goes on and must say so first. A machine whose drives nobody else can
  // reach takes nothing and answers true.
  virtual bool LockDrives(std::wstring& problem) {
    problem.clear();
    return true;
  }

  // The charge left, in percent, when the machine runs on battery now; nothing when it
  // runs on mains power or cannot tell.
  virtual std::optional<int> BatteryPercentOnBattery() { return std::nullopt; }

  // Looks at the machine again (disks plugged in or removed since it was set up). Only
  // before a scan: disks found by an earlier scan carry the numbers of the old view.
  virtual void Refresh() = 0;
};

}  // namespace flox::platform
