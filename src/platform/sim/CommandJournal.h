#pragma once
// The command journal of a saved machine: every command a device received in the run, one
// JSON object each, in the order it arrived, kept under the device's "journal" when the
// machine is saved with it (--journal). A reader sees what was and was not sent:
//
//   {"route": "ata", "command": "0x92", "features": "0x03", "count": 128, "lba": 256,
//    "result": "ok"}
//
// count and lba are the 16-bit count and 48-bit LBA registers as sent; result is "ok", "error
// 0xNN" (ERR set, with the error register) or "no answer" (a timeout or a power loss).
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/sim/MachineFile.h"

namespace flox::platform::sim {

Json JournalJson(const std::vector<AtaTraceEntry>& trace);

}  // namespace flox::platform::sim
