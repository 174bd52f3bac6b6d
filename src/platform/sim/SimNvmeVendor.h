#pragma once
// The maker's vendor-unique NVMe commands on a simulated controller (platform/wire/
// VarnexNvme.h): firmware parameters, the internal version, defect maps per core, erase
// counts per core and block, the vendor log pages C0h, CAh, DFh and FEh, the long vendor
// log, and the two modes they depend on.
//
// Vendor reads and writes are refused (Command Sequence Error) until the controller is in
// its engineering firmware mode, which a firmware-mode command with the right access values
// switches on; a Morvin controller also wants its vendor mode on. A Talvex controller has
// no vendor-mode command. The vendor buffer read (180B0h) and the vendor-mode switch itself
// are answered in any mode.
//
// A Quillon controller has none of that: its vendor commands carry their own opcodes, and of
// them the simulated one answers Set Features in its vendor form (E0h, the dwords of the
// standard command), in any mode.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/SimNvmeController.h"
#include "platform/wire/VarnexNvme.h"

namespace flox::platform::sim {

enum class NvmeVendorFamily { Talvex, Morvin, Quillon };

struct NvmeVendorSetup {
  NvmeVendorFamily family = NvmeVendorFamily::Talvex;
  std::uint32_t access13 = wire::kFactoryFwModeAccess13;
  std::uint32_t access14 = wire::kFactoryFwModeAccess14;
  std::vector<std::uint32_t> parameters;  // the parameter table, up to 1024 dwords
  std::string internalVersion;            // up to 8 characters
  std::uint32_t vuValue = 0;
  // Per core (parameter 4 tells how many): the raw defect entries, and the erase count of
  // each block (0 past the end).
  std::vector<std::vector<std::uint32_t>> defects;
  std::vector<std::vector<std::uint32_t>> eraseCounts;
  std::map<std::uint8_t, std::vector<std::uint8_t>> logPages;  // C0h, CAh, DFh, FEh
  std::vector<std::uint8_t> vuLog;                             // what the long vendor log read returns
  bool refusesVendorMode = false;                              // a Morvin controller that fails the switch
  // The piece (0 the first) of a long vendor log read that the controller answers with an
  // unrecovered read error; -1 none.
  std::int64_t refusedVuLogPiece = -1;
};

class SimNvmeVendor {
 public:
  // Sends a standard admin command to the controller (Set Features in the vendor form).
  using StandardCommand = std::function<NvmeReply(const NvmeCommand&, std::span<std::uint8_t>)>;

  explicit SimNvmeVendor(NvmeVendorSetup setup) : setup_(std::move(setup)) {}

  // A vendor admin command of the family (F0h, F1h, F2h; E0h on a Quillon); nothing for any
  // other opcode.
  std::optional<NvmeReply> Admin(const NvmeCommand& command, std::span<std::uint8_t> data,
                                 const StandardCommand& standard);
  // A vendor log page into page (already zeroed); nothing when the controller has no such page.
  bool LogPage(std::uint8_t log, std::span<std::uint8_t> page) const;

  bool engineerMode() const { return engineerMode_; }
  bool vendorMode() const { return vendorMode_; }
  // Dword 12 of every vendor command received, in order.
  const std::vector<std::uint32_t>& received() const { return received_; }
  const NvmeVendorSetup& setup() const { return setup_; }

 private:
  NvmeReply NoData(const NvmeCommand& command, const StandardCommand& standard);
  NvmeReply Read(const NvmeCommand& command, std::span<std::uint8_t> data);
  bool Ready() const;
  // The controller's cores as its parameter 4 tells (at least one).
  std::uint32_t Cores() const;

  NvmeVendorSetup setup_;
  bool engineerMode_ = false;
  bool vendorMode_ = false;
  std::size_t logCursor_ = 0;  // bytes of the long vendor log already read in a row
  std::vector<std::uint32_t> received_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> written_;  // by dword 12
};

}  // namespace flox::platform::sim
