#pragma once
// A simulated machine as the program's machine: its storage stack, WMI and threads installed, its
// state kept in the --save-machine file after the run. The simulated machine answers as
// Windows does, so it installs no lookups: discovery's Windows-style ones serve it; a
// machine captured from Linux answers with the lookups it recorded there.
#include <memory>
#include <optional>
#include <string>

#include "platform/FileLock.h"
#include "platform/Machine.h"
#include "platform/sim/SimCapturedLookups.h"
#include "platform/sim/SimMachine.h"

namespace flox::platform::sim {

class SimulatedMachine final : public IMachine {
 public:
  // saveFile: where Save writes the state; none keeps it nowhere.
  SimulatedMachine(std::unique_ptr<SimMachine> machine, std::optional<std::wstring> saveFile);

  // Loads the machine file; null with the reason when it cannot be used.
  static std::unique_ptr<SimulatedMachine> FromFile(std::wstring_view path, std::optional<std::wstring> saveFile,
                                                    std::wstring& error);

  Services MachineServices() override;
  std::wstring AccessProblem() override { return {}; }
  // A simulated drive has no device node.
  std::wstring DeviceNode(int) const override { return {}; }
  bool Save(std::wstring& error) const override;
  // The lock stands for the machine file however it is named (LockFileForFile): two
  // programs on one simulated machine exclude each other as two on one computer do. A
  // machine not read from a file takes nothing. A --save-machine file that is another
  // machine's file takes that file's lock too: replacing it under a run that works on it
  // would throw that run's result away, and leave its lock naming a file nobody uses.
  bool LockDrives(std::wstring& problem) override;
  std::optional<int> BatteryPercentOnBattery() override { return machine_->batteryPercent(); }
  // The machine file was read once; the simulated machine is its own state since.
  void Refresh() override {}

  SimMachine& Machine() { return *machine_; }
  // Save keeps each device's command journal of the run as well (--journal).
  void KeepJournal(bool keep) { keepJournal_ = keep; }

 private:
  std::unique_ptr<SimMachine> machine_;
  std::optional<std::wstring> saveFile_;
  bool keepJournal_ = false;
  bool fromFile_ = false;
  std::wstring lockPath_;
  FileLock lock_;
  FileLock saveLock_;
  std::unique_ptr<SimCapturedLookups> capturedLookups_;  // a machine captured from Linux only
};

}  // namespace flox::platform::sim
