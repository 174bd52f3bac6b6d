#pragma once
// A simulated RAID adapter port ("\\.\Scsi%d:") whose miniport speaks CSMI: it reports
// one RAID set made of its member drives (GET RAID INFO, GET RAID CONFIG) and carries ATA
// commands to a member addressed by SAS address (STP PASSTHRU). Intel RST requests are
// refused as not supported.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/StorageStack.h"
#include "platform/sim/SimSataDrive.h"

namespace flox::platform::sim {

using SasAddress = std::array<std::uint8_t, 8>;  // most significant byte first

struct CsmiMember {
  SasAddress sasAddress{};
  std::unique_ptr<SimSataDrive> drive;
};

// Outcome of one miniport request.
struct MiniportReply {
  bool hung = false;  // an STP PASSTHRU whose drive never answered
  std::uint32_t timeoutSeconds = 0;
  IoResult result;
};

class SimCsmiPort {
 public:
  SimCsmiPort(int number, bool speaksCsmi, std::uint8_t raidType, std::vector<CsmiMember> members);

  int number() const { return number_; }
  bool speaksCsmi() const { return speaksCsmi_; }
  std::uint8_t raidType() const { return raidType_; }
  const std::vector<CsmiMember>& members() const { return members_; }
  SimSataDrive* FindMember(const SasAddress& address) const;

  // IOCTL_SCSI_MINIPORT: the request is read from `in` and the answer written to `out`
  // (they may be the same buffer). Nothing is written when the request hangs or fails.
  MiniportReply Miniport(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

 private:
  std::uint32_t StpPassThrough(std::vector<std::uint8_t>& frame, MiniportReply& reply);
  std::uint32_t RaidInfo(std::vector<std::uint8_t>& frame) const;
  std::uint32_t RaidConfig(std::vector<std::uint8_t>& frame) const;

  int number_;
  bool speaksCsmi_;
  std::uint8_t raidType_;
  std::vector<CsmiMember> members_;
};

}  // namespace flox::platform::sim
