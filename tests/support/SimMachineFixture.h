#pragma once
// A simulated machine for one test: loaded from JSON (the test fails when it does not
// load) and installed as the platform's storage stack, WMI and threads (virtual lanes,
// on the machine's virtual clock) for the fixture's life.
// The disk lookups and the resources stay as they were installed.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "platform/sim/SimMachine.h"

namespace flox::testing {

class SimMachineFixture {
 public:
  explicit SimMachineFixture(std::string_view json);
  ~SimMachineFixture();
  SimMachineFixture(const SimMachineFixture&) = delete;
  SimMachineFixture& operator=(const SimMachineFixture&) = delete;

  platform::sim::SimMachine& machine() { return *machine_; }
  platform::IStorageStack& storage() { return machine_->storage(); }
  platform::IWmi& wmi() { return machine_->wmi(); }

 private:
  std::unique_ptr<platform::sim::SimMachine> machine_;
  std::unique_ptr<platform::ScopedServices> services_;
};

// A file of the source tree, such as "machines/demo.json" or
// "tests/fixtures/machines/raid.json", and its whole text ("" when it cannot be read).
std::filesystem::path SourcePath(std::string_view relative);
std::string ReadSourceFile(std::string_view relative);

}  // namespace flox::testing
