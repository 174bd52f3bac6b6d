#pragma once
// The command journal of a saved machine: every command a device received in the run, one
// JSON object each, in the order it arrived, kept under the device's "journal" when the
// machine is saved with it (--journal). A reader sees what was and was not sent:
//
//   {"route": "ata", "command": "0x92", "features": "0x03", "count": 128, "lba": 256,
//    "result": "ok", "start_ms": 1030, "end_ms": 1084}
//
// count and lba are the 16-bit count and 48-bit LBA registers as sent; result is "ok", "error
// 0xNN" (ERR set, with the error register) or "no answer" (a timeout or a power loss);
// start_ms and end_ms the virtual time of the thread that sent it when it arrived and when
// the drive was done. An NVMe controller's journal holds its admin commands:
//
//   {"opcode": "0x11", "cdw10": 32767, "result": "ok", "start_ms": 0, "end_ms": 54}
//
// with result "ok" or "error sct N sc 0xNN" (the completion's status type and code).
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/sim/MachineFile.h"
#include "platform/sim/SimNvmeController.h"

namespace flox::platform::sim {

Json JournalJson(const std::vector<AtaTraceEntry>& trace);
Json JournalJson(const std::vector<NvmeTraceEntry>& trace);

}  // namespace flox::platform::sim
