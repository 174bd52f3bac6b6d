/*
 * Hands out the machine's storage and WMI services and answers the front end's questions about
 * access, device names and battery. The services are pointers to members, so they must not outlive
 * this object.
 */
#include "platform/windows/WindowsMachine.h"

#include "platform/windows/PowerStatus.h"

namespace flox::platform::windows {

Services WindowsMachine::MachineServices() {
  Services services;
  services.storage = &storage_;
  services.wmi = &wmi_;
  return services;
}

std::wstring WindowsMachine::AccessProblem() {
  const Handle handle = storage_.Open(L"\\\\.\\PhysicalDrive0", Access::ReadWrite, false);
  if (handle != kInvalidHandle) {
    storage_.Close(handle);
    return {};
  }
  // Any other failure, such as a missing drive 0, gives no message.
  return storage_.LastError() == win32::kAccessDenied ? kNeedsAdministratorMessage : std::wstring();
}

std::wstring WindowsMachine::DeviceNode(int driveNumber) const {
  if (driveNumber < 0) return {};
  return L"\\\\.\\PhysicalDrive" + std::to_wstring(driveNumber);
}

bool WindowsMachine::Save(std::wstring& error) const {
  error.clear();
  return true;
}

void WindowsMachine::Refresh() {}

std::optional<int> WindowsMachine::BatteryPercentOnBattery() { return windows::BatteryPercentOnBattery(); }

}  // namespace flox::platform::windows
