// The machine file: any text either loads or is refused with a message, never a crash; and
// what a machine saves loads again and saves to the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "../FuzzCheck.h"
#include "platform/sim/SimMachine.h"

using flox::platform::sim::SimMachine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::wstring error;
  const auto machine = SimMachine::FromJsonText(text, error);
  if (!machine) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (const bool journal : {false, true}) {
    const std::string saved = machine->ToJson(journal);
    const auto reloaded = SimMachine::FromJsonText(saved, error);
    FUZZ_CHECK(reloaded != nullptr);
    FUZZ_CHECK(reloaded->ToJson(journal) == saved);
  }
  return 0;
}
