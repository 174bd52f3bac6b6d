#pragma once
// The simulated SATA drive: the device end of every ATA command, whichever route carried
// it. It answers IDENTIFY DEVICE, SMART READ DATA and READ THRESHOLDS, READ and WRITE
// LOG EXT of log 0x9A page 0, DOWNLOAD MICROCODE with offsets (subcommand 03h) and
// STANDBY IMMEDIATE, the maker's vendor-unique commands (SimVendorCommands.h), and aborts
// anything else (status 0x51, error 0x04).
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/sim/MicrocodeDownload.h"
#include "platform/sim/SmartPages.h"
#include "platform/sim/SimVendorCommands.h"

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

struct DriveFaults {
  std::vector<CommandMatch> abort;    // answered with ERR and ABRT
  std::vector<CommandMatch> timeout;  // never answered
  int downloadFailAtSegment = 0;      // segment k (from 1) of every download is aborted; 0 none
};

class SimSataDrive {
 public:
  // ppidPage empty: the drive has no log 0x9A.
  SimSataDrive(const SectorPage& identify, SmartSettings smart, std::optional<SectorPage> ppidPage,
               DriveFaults faults, VendorSettings vendor = DefaultVendorSettings());

  AtaReply Execute(AtaRoute route, const AtaCommand& command);

  // State, as a host would see it next.
  const SectorPage& identify() const { return identify_; }
  std::string model() const;            // trailing blanks removed
  std::string serial() const;           // trailing blanks removed
  std::string firmwareRevision() const; // trailing blanks removed
  std::uint64_t sectors() const;
  std::uint16_t formFactor() const;
  const std::optional<SectorPage>& ppidPage() const { return ppidPage_; }
  const SmartSettings& smart() const { return smart_; }
  const DriveFaults& faults() const { return faults_; }
  bool inStandby() const { return standby_; }
  const SimVendorCommands& vendor() const { return vendor_; }

  const std::vector<AtaTraceEntry>& trace() const { return trace_; }
  void ClearTrace() { trace_.clear(); }

 private:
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
  std::vector<AtaTraceEntry> trace_;
};

}  // namespace flox::platform::sim
