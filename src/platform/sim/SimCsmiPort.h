#pragma once
// A simulated RAID adapter port ("\\.\Scsi%d:") whose miniport speaks CSMI: it describes
// its RAID sets and their member drives (GET RAID INFO, GET RAID CONFIG) and carries ATA
// commands to a member addressed by SAS address (STP PASSTHRU). Intel RST requests reach
// the NVMe drives through the storage stack (by path number); those that find none come
// here and are refused as not supported. Faults make the port or one set's description
// fail the way a driver can.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/StorageStack.h"
#include "platform/sim/SimNvmeController.h"
#include "platform/sim/SimSataDrive.h"

namespace flox::platform::sim {

using SasAddress = std::array<std::uint8_t, 8>;  // most significant byte first

struct CsmiMember {
  SasAddress sasAddress {};
  std::unique_ptr<SimSataDrive> drive;  // null for an NVMe member
  std::size_t set = 0;                  // index of the RAID set it belongs to
  // An NVMe member: reached by the RST driver's requests whose path number is byte 2 of
  // its SAS address; it answers no STP pass-through.
  std::unique_ptr<SimNvmeController> nvme;
};

struct RaidSetDescription {
  std::uint8_t raidType = 0;
  // A system error GET RAID CONFIG of this set fails with; 0 for none.
  std::uint32_t raidConfigError = 0;
  // The drive count GET RAID CONFIG reports instead of the number of members; the member
  // records written stay those the buffer has room for.
  std::optional<std::uint8_t> reportedDriveCount;
};

struct CsmiPortFaults {
  bool openFails = false;           // opening the port fails with ERROR_ACCESS_DENIED
  std::uint32_t raidInfoError = 0;  // a system error GET RAID INFO fails with; 0 for none
};

// Outcome of one miniport request.
struct MiniportReply {
  bool hung = false;  // an STP PASSTHRU whose drive never answered
  std::uint32_t timeoutSeconds = 0;
  IoResult result;
};

class SimCsmiPort {
 public:
  // members are in set order; each names its set by index into sets.
  SimCsmiPort(int number, bool speaksCsmi, std::vector<RaidSetDescription> sets, std::vector<CsmiMember> members,
              CsmiPortFaults faults = {});

  int number() const { return number_; }
  bool speaksCsmi() const { return speaksCsmi_; }
  const CsmiPortFaults& faults() const { return faults_; }
  const std::vector<RaidSetDescription>& sets() const { return sets_; }
  // Every member of every set, in set order.
  const std::vector<CsmiMember>& members() const { return members_; }
  SimSataDrive* FindMember(const SasAddress& address) const;
  // The NVMe member the RST driver reaches at path, or null.
  SimNvmeController* FindNvmeMember(int path) const;

  // IOCTL_SCSI_MINIPORT: the request is read from `in` and the answer written to `out`
  // (they may be the same buffer). Nothing is written when the request hangs or fails.
  MiniportReply Miniport(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

 private:
  std::uint32_t StpPassThrough(std::vector<std::uint8_t>& frame, std::uint32_t timeoutSeconds, MiniportReply& reply);
  std::uint32_t RaidInfo(std::vector<std::uint8_t>& frame) const;
  std::uint32_t RaidConfig(std::vector<std::uint8_t>& frame) const;
  std::size_t MembersOf(std::size_t set) const;

  int number_;
  bool speaksCsmi_;
  std::vector<RaidSetDescription> sets_;
  std::vector<CsmiMember> members_;
  CsmiPortFaults faults_;
};

}  // namespace flox::platform::sim
