#pragma once
// A copy of the demo machine with one drive changed, for the tests that need a drive that
// refuses something; and what a saved machine says of a drive afterwards.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/SimMachineFixture.h"

namespace flox::testing {

inline nlohmann::json& DriveNumbered(nlohmann::json& machine, int number) {
  for (nlohmann::json& drive : machine["drives"]) {
    if (drive.value("number", -1) == number) return drive;
  }
  throw std::runtime_error("the demo machine has no drive " + std::to_string(number));
}

// Writes the demo machine, with edit applied to the drive numbered number, to path.
inline void WriteEditedDemo(const std::filesystem::path& path, int number,
                            const std::function<void(nlohmann::json& drive)>& edit) {
  nlohmann::json machine = nlohmann::json::parse(std::ifstream(SourcePath("machines/demo.json")));
  edit(DriveNumbered(machine, number));
  std::ofstream(path) << machine.dump(2);
}

inline nlohmann::json ReadMachine(const std::filesystem::path& path) {
  return nlohmann::json::parse(std::ifstream(path));
}

// A fault of the NVMe controller of a drive: opcode answered with this status.
inline std::function<void(nlohmann::json&)> NvmeFault(int opcode, int sct, int sc) {
  return [=](nlohmann::json& drive) {
    drive["nvme"]["faults"] = nlohmann::json::array({{{"opcode", opcode}, {"sct", sct}, {"sc", sc}}});
  };
}

}  // namespace flox::testing
