#pragma once
// flox-service run in a fresh folder of its own, on a copy of the demo machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontends/FloxProgram.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {

class ServiceFixture : public ::testing::Test {
 protected:
  // A copy of the demo machine of its own: the tool locks the machine file it works on, and
  // tests running at the same time must not meet at the bundled one.
  std::string Demo() const {
    const std::filesystem::path copy = program.folder() / "demo-machine.json";
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file(SourcePath("machines/demo.json"), copy);
    return "--simulate=" + copy.string();
  }
  std::string LogOption() const { return "--log=" + (program.folder() / "service.txt").string(); }
  // A file in the run's folder, for the commands that write one.
  std::string Out(const char* name) const { return (program.folder() / name).string(); }
  static std::string Read(const std::filesystem::path& path) { return ReadFile(path); }
  FloxProgram program {FLOX_SERVICE_BINARY};
};

}  // namespace flox::testing
