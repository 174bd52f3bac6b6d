#pragma once
// One ATA command as the simulated drive receives it, whichever route carried it (ATA
// pass-through, a SAT layer or a CSMI port), and the registers the drive answers with.
#include <array>
#include <cstdint>
#include <span>

#include "platform/wire/Ata.h"

namespace flox::platform::sim {

using SectorPage = std::array<std::uint8_t, 512>;

// How a command reached the drive, numbered as the system numbers its transports.
enum class AtaRoute : int { AtaPassThrough = 0, ScsiSat = 1, CsmiStp = 2 };

enum class DataDirection { None, In, Out };

// Host-to-device registers. The previous bytes are the high-order halves of a 48-bit
// command (features 15:8, count 15:8, LBA 31:24, 39:32, 47:40).
struct AtaRegisters {
  std::uint8_t features = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint8_t previousFeatures = 0;
  std::uint8_t previousCount = 0;
  std::uint8_t previousLbaLow = 0;
  std::uint8_t previousLbaMid = 0;
  std::uint8_t previousLbaHigh = 0;
  std::uint8_t device = 0;
  std::uint8_t command = 0;

  bool operator==(const AtaRegisters&) const = default;
};

// The registers of two task files laid out as in the ATA pass-through record; previous
// holds the upper halves.
inline AtaRegisters RegistersOfTaskFiles(const std::uint8_t* previous, const std::uint8_t* current) {
  namespace wire = platform::wire;
  AtaRegisters r;
  r.features = current[wire::kTfFeatures];
  r.count = current[wire::kTfCount];
  r.lbaLow = current[wire::kTfLbaLow];
  r.lbaMid = current[wire::kTfLbaMid];
  r.lbaHigh = current[wire::kTfLbaHigh];
  r.device = current[wire::kTfDevice];
  r.command = current[wire::kTfCommand];
  r.previousFeatures = previous[wire::kTfFeatures];
  r.previousCount = previous[wire::kTfCount];
  r.previousLbaLow = previous[wire::kTfLbaLow];
  r.previousLbaMid = previous[wire::kTfLbaMid];
  r.previousLbaHigh = previous[wire::kTfLbaHigh];
  return r;
}

struct AtaCommand {
  AtaRegisters registers;
  DataDirection direction = DataDirection::None;
  std::span<std::uint8_t> data;  // the host's buffer, exactly as long as the host said
  // How long the host waits for the answer; 0: without limit. A drive slower than that
  // still carries the command out, but the host sees a timeout, as from a real kernel.
  std::uint32_t timeoutSeconds = 0;
};

// Device-to-host registers after the command ended.
struct AtaReply {
  bool hung = false;  // the drive never answers; the route reports a timeout
  std::uint8_t status = 0;
  std::uint8_t error = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint8_t previousCount = 0;
  std::uint8_t previousLbaLow = 0;
  std::uint8_t previousLbaMid = 0;
  std::uint8_t previousLbaHigh = 0;
  std::uint8_t device = 0;

  bool failed() const { return (status & wire::kAtaStatusErr) != 0; }
};

// What the drive keeps of every command it received, and how it answered, for tests and
// for the command journal of a saved machine (CommandJournal.h). startMs and endMs are the
// calling thread's virtual time (SimClock) when the command arrived and when the drive
// was done with it: end - start is the drive's latency (0 for a command it never
// answered; the caller's timeout follows it).
struct AtaTraceEntry {
  AtaRoute route = AtaRoute::AtaPassThrough;
  AtaRegisters registers;
  DataDirection direction = DataDirection::None;
  std::uint32_t dataLength = 0;
  bool answered = false;  // false: the drive never answered (a timeout, a power loss)
  std::uint8_t status = 0;
  std::uint8_t error = 0;
  std::uint64_t startMs = 0;
  std::uint64_t endMs = 0;
};

}  // namespace flox::platform::sim
