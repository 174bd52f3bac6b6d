#pragma once
// The maker's vendor-unique command set on the simulated drive (ATA command FFh), exactly
// as platform/wire/VarnexVendor.h defines it: a parameter page, then the execute command
// that runs it. Vendor mode is entered only with the drive's enable code and key; every
// other operation is aborted until then.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/AtaExchange.h"
#include "platform/wire/VarnexVendor.h"

namespace flox::platform::sim {

struct SimDefect {
  std::uint32_t type = 0;
  std::uint8_t channel = 0;
  std::uint8_t die = 0;
  std::uint16_t block = 0;
};

// What the drive's firmware keeps for the vendor operations (machine file: "vendor").
struct VendorSettings {
  bool described = false;  // the machine file has a "vendor" section
  std::uint32_t enableCode = wire::kFactoryVendorEnableCode;
  std::uint32_t modeKey = wire::kFactoryVendorModeKey;
  std::string internalVersion;  // empty: the firmware revision
  std::uint32_t customerCode = 1;
  std::string securityPassword;  // row 45 of the device information
  std::array<std::uint32_t, wire::kNandParameterCount> nandParameters {};
  std::vector<SimDefect> defects;
  std::vector<std::vector<std::uint32_t>> programEraseLog;  // entries of 14 words, without the end marker
  std::vector<std::vector<std::uint32_t>> readErrorLog;     // entries of 10 words, without the end marker
  std::vector<std::uint32_t> eraseCounts;                   // one per block
  std::vector<std::uint8_t> smartRecord;                    // up to 3908 bytes, the rest 0
  std::vector<std::string> uartPages;                       // page i of the UART log
  std::uint32_t vthSteps = 8;
  std::vector<std::uint32_t> abort;    // operation codes whose parameter command is aborted
  std::vector<std::uint32_t> timeout;  // ... never answered
  // Operations the drive takes a number of times and then aborts, for a change that the
  // drive takes and then refuses to take back.
  struct AbortAfter {
    std::uint32_t code = 0;
    std::uint32_t accepted = 0;
  };
  std::vector<AbortAfter> abortAfter;
};

// A drive's vendor settings when its machine file says nothing: a small NAND geometry
// (64 blocks: 4 system, 4 buffer, the rest user) with erase counts, empty logs.
VendorSettings DefaultVendorSettings();

class SimVendorCommands {
 public:
  enum class Outcome { Done, Aborted, Hung };

  explicit SimVendorCommands(VendorSettings settings) : settings_(std::move(settings)) {}

  // One command FFh; identity changes are written into identify.
  Outcome Execute(const AtaCommand& command, SectorPage& identify);

  const VendorSettings& settings() const { return settings_; }
  bool inVendorMode() const { return vendorMode_; }
  bool eraseCountsChanged() const { return eraseCountsChanged_; }

 private:
  Outcome Run(std::uint32_t code, const SectorPage& parameters, const AtaCommand& command, SectorPage& identify);
  // The stream of a paged read: count word first for lists, raw for records.
  std::vector<std::uint8_t> Stream(std::uint32_t code, std::uint32_t argument) const;
  std::vector<std::uint8_t> DeviceInfo(const SectorPage& identify) const;

  VendorSettings settings_;
  bool vendorMode_ = false;
  bool eraseCountsChanged_ = false;
  std::optional<SectorPage> pending_;
  std::map<std::uint32_t, std::uint32_t> accepted_;  // parameter commands taken, by operation code
};

}  // namespace flox::platform::sim
