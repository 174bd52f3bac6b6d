#pragma once
// The machine file (docs/simulated-machine.md): reading it into the parts of a machine,
// and writing a machine's changed state back into the text it was read from.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/SimMachine.h"

namespace flox::platform::sim {

// Keys keep the order of the file, so that a saved machine reads like the one loaded.
using Json = nlohmann::ordered_json;

// A fault in the file, raised while reading and turned into the loader's error text; it
// never leaves the machine's loading and saving functions.
struct MachineFileError {
  std::string message;
};

// The JSON document of a machine file, its arrays and objects nested at most 64 levels
// deep. Raises MachineFileError (deeper nesting, with line and column) or nlohmann's
// parse_error (not JSON).
Json ParseMachineText(std::string_view text);

// The whole file. Returns nothing and sets error (where, then what) on any fault.
std::optional<MachineParts> ParseMachine(std::string_view text, std::string& error);

// The pages and address a drive description gives; they raise MachineFileError.
SectorPage ReadIdentify(const Json& drive, const std::string& where);
std::optional<SectorPage> ReadPpidPage(const Json& drive, const std::string& where);
SasAddress ReadSasAddress(const Json& member, const std::string& where);

// The file `source` (which ParseMachine accepted) with the drives' state written into it;
// withJournal adds each device's command journal of this run (CommandJournal.h), and
// without it a journal the file held is left out, since it told of an earlier run.
std::string WriteMachine(std::string_view source, const SimMachine& machine, bool withJournal = false);

}  // namespace flox::platform::sim
