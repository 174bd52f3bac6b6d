#pragma once
// The simulated SATA drive: the device end of every ATA command, whichever route carried
// it. It answers IDENTIFY DEVICE, SMART READ DATA and READ THRESHOLDS, READ and WRITE
// LOG EXT of log 0x9A page 0, DOWNLOAD MICROCODE with offsets (subcommand 03h) and
// STANDBY IMMEDIATE, the maker's vendor-unique commands (SimVendorCommands.h), and aborts
// anything else (status 0x51, error 0x04).
//
// Commands may arrive from several threads at once (drives updated side by side): the
// drive answers one at a time, and spends its latency (DeviceTimings) on the caller's
// clock after it has answered, without holding anything. The state getters below that
// return references are for after the run, when no command is in flight.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/sim/DeviceTimings.h"
#include "platform/sim/MicrocodeDownload.h"
#include "platform/sim/PowerEvents.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimVendorCommands.h"
#include "platform/sim/SmartPages.h"

namespace flox::platform::sim {

// A command code, and the features (subcommand) when only one subcommand is meant.
struct CommandMatch {
  std::uint8_t command = 0;
  std::optional<std::uint8_t> features;

  bool Matches(const AtaRegisters& registers) const {
    return registers.command == command && (!features || registers.features == *features);
  }
  bool operator==(const CommandMatch&) const = default;
};

// A command the drive answers a number of times and never again: a drive that answers
// the scan and then stops, between one read of a run and the next.
struct LimitedAnswers {
  CommandMatch match;
  int answers = 0;

  bool operator==(const LimitedAnswers&) const = default;
};

struct DriveFaults {
  std::vector<CommandMatch> abort;           // answered with ERR and ABRT
  std::vector<CommandMatch> timeout;         // never answered
  std::vector<LimitedAnswers> timeoutAfter;  // answered so many times, then never
  int downloadFailAtSegment = 0;             // segment k (from 1) of every download is aborted; 0 none
  // Events that happen once, at segment k (from 1) of a download; 0 none. See PowerEvents.h.
  int powerLossAtSegment = 0;
  int stopProcessAtSegment = 0;
  // A completed download is taken, but the new firmware runs only after a restart of the
  // machine (Restart): until then IDENTIFY keeps the old revision.
  bool activationDeferred = false;
  // The image waiting for the restart fails its own check at boot: the old revision comes
  // back (the power cycle still counts).
  bool revertsOnRestart = false;
};

// The SMART attribute that counts the drive's power cycles.
inline constexpr std::uint8_t kSmartPowerCycleCount = 12;

class SimSataDrive {
 public:
  // ppidPage empty: the drive has no log 0x9A.
  SimSataDrive(const SectorPage& identify, SmartSettings smart, std::optional<SectorPage> ppidPage, DriveFaults faults,
               VendorSettings vendor = DefaultVendorSettings());

  AtaReply Execute(AtaRoute route, const AtaCommand& command);

  // Latencies of the commands, and the clock they are spent on; without a clock the
  // drive answers at once and its trace times stay 0.
  void SetTimings(const DeviceTimings& timings) { timings_ = timings; }
  const DeviceTimings& timings() const { return timings_; }
  void AttachClock(SimClock* clock) { clock_ = clock; }

  // State, as a host would see it next.
  const SectorPage& identify() const { return identify_; }
  std::string model() const;             // trailing blanks removed
  std::string serial() const;            // trailing blanks removed
  std::string firmwareRevision() const;  // trailing blanks removed
  std::uint64_t sectors() const;
  std::uint16_t formFactor() const;
  const std::optional<SectorPage>& ppidPage() const { return ppidPage_; }
  const SmartSettings& smart() const { return smart_; }
  const DriveFaults& faults() const { return faults_; }
  bool inStandby() const;
  const SimVendorCommands& vendor() const { return vendor_; }
  const PowerEvents& powerEvents() const { return power_; }
  // The revision of an image taken and waiting for the restart (activation_deferred).
  std::optional<std::string> pendingFirmware() const;
  void SetPendingFirmware(std::optional<std::string> revision);

  // The machine restarts: the drive's power is cut and comes back. The image waiting for
  // it runs from now on (or, when it reverts, is dropped), the power-cycle count (SMART
  // attribute 12, when the drive has it) rises, and what lived in the drive's RAM (a
  // partial download, standby) is gone.
  void Restart();

  const std::vector<AtaTraceEntry>& trace() const { return trace_; }
  void ClearTrace() {
    const std::lock_guard lock(mutex_);
    trace_.clear();
  }

 private:
  AtaReply Respond(const AtaCommand& command);
  bool AnswersNoMore(const AtaRegisters& registers);
  std::uint64_t Latency(const AtaCommand& command, const AtaReply& reply) const;
  AtaReply Identify(const AtaCommand& command);
  AtaReply Smart(const AtaCommand& command);
  AtaReply SendPage(const AtaCommand& command, const SectorPage& page);
  AtaReply PpidLog(const AtaCommand& command, DataDirection direction);
  AtaReply DownloadMicrocode(const AtaCommand& command);
  AtaReply StandbyImmediate(const AtaCommand& command);
  AtaReply Vendor(const AtaCommand& command);
  void ActivateFirmware(const std::string& revision);

  SectorPage identify_;
  SmartSettings smart_;
  std::optional<SectorPage> ppidPage_;
  DriveFaults faults_;
  MicrocodeDownload download_;
  SimVendorCommands vendor_;
  bool standby_ = false;
  PowerEvents power_;
  std::vector<AtaTraceEntry> trace_;
  DeviceTimings timings_;
  SimClock* clock_ = nullptr;
  std::optional<std::string> pendingRevision_;  // an image waiting for the restart
  bool imageCompleted_ = false;                 // the last segment taken completed an image
  std::vector<int> answered_;                   // per faults_.timeoutAfter entry: how often it was answered
  mutable std::mutex mutex_;                    // the state above, while a command is answered
};

}  // namespace flox::platform::sim
