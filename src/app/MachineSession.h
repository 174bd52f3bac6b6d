#pragma once
// The machine a run works on: the simulated machine of a --simulate file, or the drives of
// this computer. The session installs its storage stack, WMI and lookups as the platform
// services for its lifetime.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LaunchOptions.h"
#include "platform/Platform.h"

namespace flox {

namespace platform::sim {
class SimMachine;
}
namespace platform::linux_ {
class ISystemCalls;
class HostSystemCalls;
class LinuxMachine;
}

// Answers which device node is behind a drive number ("/dev/sda"), so that the user knows
// which disk a row is; empty when there is none to show. Front ends take MachineSession's
// DeviceNode through it.
using DeviceNodeLookup = std::function<std::wstring(int driveNumber)>;

class MachineSession {
 public:
  // The drives of this computer are reached through the kernel.
  MachineSession();
  // The drives of this computer are reached through these calls (a scripted kernel in
  // tests); they must outlive the session.
  explicit MachineSession(platform::linux_::ISystemCalls& systemCalls);
  ~MachineSession();
  MachineSession(const MachineSession&) = delete;
  MachineSession& operator=(const MachineSession&) = delete;

  // Loads the simulated machine the options name, or prepares the drives of this computer;
  // false with the reason when the machine cannot be used.
  bool Open(const LaunchOptions& options, std::wstring& error);
  // Writes the simulated machine's state to the --save-machine file; true when there is
  // nothing to save.
  bool Save(std::wstring& error) const;

  // Why drives of this computer may be missing from the list (for example: not root);
  // empty when nothing is in the way. Found once, when the session opens the machine.
  std::wstring AccessProblem() const { return accessProblem_; }

  // The device node behind a drive number ("/dev/sda"), so that the user knows which disk
  // a row is; empty for a simulated machine or an unknown number.
  std::wstring DeviceNode(int driveNumber) const;

  platform::sim::SimMachine* Simulated() const { return machine_.get(); }

 private:
  std::unique_ptr<platform::sim::SimMachine> machine_;
  std::unique_ptr<platform::linux_::HostSystemCalls> hostCalls_;
  platform::linux_::ISystemCalls* systemCalls_ = nullptr;
  std::wstring accessProblem_;
  std::unique_ptr<platform::linux_::LinuxMachine> linuxMachine_;
  std::unique_ptr<platform::IDiskLookups> lookups_;
  std::optional<std::wstring> saveFile_;
  std::optional<platform::ScopedServices> services_;
};

}  // namespace flox
