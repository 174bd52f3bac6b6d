/*
 * Turns the command traces of simulated drives into JSON arrays, one object per command in the
 * order of the trace. The ATA and NVMe overloads share the hex form of bytes and the start and end
 * times, but each decodes its own registers and status.
 */
#include "platform/sim/CommandJournal.h"

#include <cstdio>
#include <string>

namespace flox::platform::sim {
namespace {

std::string ByteText(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

const char* RouteName(AtaRoute route) {
  switch (route) {
    case AtaRoute::AtaPassThrough: return "ata";
    case AtaRoute::ScsiSat: return "sat";
    case AtaRoute::CsmiStp: return "csmi";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string ResultText(const AtaTraceEntry& entry) {
  // Tested first, because the status of an unanswered entry defaults to 0 and would read as "ok".
  if (!entry.answered) return "no answer";
  if ((entry.status & wire::kAtaStatusErr) != 0) return "error " + ByteText(entry.error);
  return "ok";
}

}  // namespace

Json JournalJson(const std::vector<AtaTraceEntry>& trace) {
  Json journal = Json::array();
  for (const AtaTraceEntry& entry : trace) {
    const AtaRegisters& r = entry.registers;
    // Joins six registers into the 48-bit LBA, the previous ones as the upper half: lbaLow 0x10
    // with previousLbaLow 0x01 gives 0x01000010. Each byte is widened first, since shifting an int
    // by 32 or more is undefined.
    const std::uint64_t lba = std::uint64_t {r.lbaLow} | std::uint64_t {r.lbaMid} << 8 |
                              std::uint64_t {r.lbaHigh} << 16 | std::uint64_t {r.previousLbaLow} << 24 |
                              std::uint64_t {r.previousLbaMid} << 32 | std::uint64_t {r.previousLbaHigh} << 40;
    Json item = Json::object();
    item["route"] = RouteName(entry.route);
    item["command"] = ByteText(r.command);
    item["features"] = ByteText(r.features);
    // The previous count is the high byte: 1 there and 0 in count make 256.
    item["count"] = r.count | (r.previousCount << 8);
    item["lba"] = lba;
    item["result"] = ResultText(entry);
    item["start_ms"] = entry.startMs;
    item["end_ms"] = entry.endMs;
    journal.push_back(std::move(item));
  }
  return journal;
}

Json JournalJson(const std::vector<NvmeTraceEntry>& trace) {
  Json journal = Json::array();
  for (const NvmeTraceEntry& entry : trace) {
    Json item = Json::object();
    item["opcode"] = ByteText(entry.opcode);
    item["cdw10"] = entry.cdw10;
    // Bits 1 to 8 of the status hold the status code and bits 9 to 11 its type, so 0x0502 reads
    // "error sct 2 sc 0x81".
    item["result"] = entry.status == 0 ? std::string("ok")
                                       : "error sct " + std::to_string(entry.status >> 9 & 7) + " sc " +
                                             ByteText(static_cast<std::uint8_t>(entry.status >> 1));
    item["start_ms"] = entry.startMs;
    item["end_ms"] = entry.endMs;
    journal.push_back(std::move(item));
  }
  return journal;
}

}  // namespace flox::platform::sim
