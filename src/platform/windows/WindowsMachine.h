#pragma once
// The real Windows machine: the drives of this computer through its storage stack and
// WMI. The volume, size and SCSI-address lookups are the Windows-style ones over these two
// services, so the machine installs no lookups of its own.
#include <string>

#include "platform/Machine.h"
#include "platform/windows/WindowsStorageStack.h"
#include "platform/windows/WindowsWmi.h"

namespace flox::platform::windows {

// What the interactive front end shows when the drives cannot be opened.
inline constexpr wchar_t kNeedsAdministratorMessage[] =
    L"FLOX needs administrator rights to open the drives. Run it again as administrator.";

class WindowsMachine final : public IMachine {
 public:
  Services MachineServices() override;
  // kNeedsAdministratorMessage when the system refuses the first physical drive.
  std::wstring AccessProblem() override;
  // "\\.\PhysicalDrive%d".
  std::wstring DeviceNode(int driveNumber) const override;
  bool Save(std::wstring& error) const override;
  void Refresh() override;
  // From the system's power status (PowerStatus.h).
  std::optional<int> BatteryPercentOnBattery() override;

 private:
  WindowsStorageStack storage_;
  WindowsWmi wmi_;
};

}  // namespace flox::platform::windows
