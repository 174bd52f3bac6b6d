#pragma once
// The seven ATA commands of the program, each set up the way its caller sets it up, with
// what each must look like on every transport (written out by hand).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ata/SataCmd.h"

namespace flox::testing {

struct CommandCase {
  std::string name;
  std::function<std::unique_ptr<CSataCmd>()> build;
  // The 48-byte pass-through record; the data buffer address (bytes 24..31) is left zero.
  std::array<std::uint8_t, 48> record;
  std::array<std::uint8_t, 16> cdb;
  std::uint8_t satDataIn;
  std::uint32_t csmiFlags;
};

const std::vector<CommandCase>& SevenCommands();

inline void PrintTo(const CommandCase& command, std::ostream* out) { *out << command.name; }

}  // namespace flox::testing
