#pragma once
// The machine a run works on, as the front end chose it: the session asks the front end's
// factory for the machine the options name and installs its services for its lifetime.
// Which kinds of machine exist (simulated, the drives of this computer) is the front end's
// knowledge, not the application's.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LaunchOptions.h"
#include "platform/Machine.h"
#include "platform/Platform.h"

namespace flox {

// Answers which device node is behind a drive number ("/dev/sda"), so that the user knows
// which disk a row is; empty when there is none to show. Front ends take MachineSession's
// DeviceNode through it.
using DeviceNodeLookup = std::function<std::wstring(int driveNumber)>;

// Makes the machine the options name; null with the reason when it cannot be used.
using MachineFactory =
    std::function<std::unique_ptr<platform::IMachine>(const LaunchOptions& options, std::wstring& error)>;

class MachineSession {
 public:
  explicit MachineSession(MachineFactory factory);
  ~MachineSession();
  MachineSession(const MachineSession&) = delete;
  MachineSession& operator=(const MachineSession&) = delete;

  // Makes the machine the options name, takes its drives for this program alone and
  // installs its services; false with the reason when the machine cannot be used or
  // another copy of the tool holds its drives.
  bool Open(const LaunchOptions& options, std::wstring& error);
  // Keeps the machine's state where the options asked for it; true when there is nothing
  // to keep.
  bool Save(std::wstring& error) const;

  // Why drives of this machine may be missing from the list (for example: not root);
  // empty when nothing is in the way. Found once, when the session opens the machine.
  std::wstring AccessProblem() const { return accessProblem_; }

  // The device node behind a drive number ("/dev/sda"); empty when the machine has none
  // or no machine is open.
  std::wstring DeviceNode(int driveNumber) const;

  // Why the drives are not locked although the machine opened (no lock file could be
  // made); empty when they are locked or need no lock. The program must show and log it
  // before it sends anything.
  std::wstring LockWarning() const { return lockWarning_; }

  // The open machine; null before Open.
  platform::IMachine* Machine() const { return machine_.get(); }

 private:
  MachineFactory factory_;
  std::unique_ptr<platform::IMachine> machine_;
  std::wstring accessProblem_;
  std::wstring lockWarning_;
  std::optional<platform::ScopedServices> services_;
};

}  // namespace flox
