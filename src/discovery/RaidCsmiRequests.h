#pragma once
// The CSMI RAID requests a RAID adapter's miniport answers on "\\.\Scsi%d:" (signature
// "CSMIARY" through IOCTL_SCSI_MINIPORT): GET RAID INFO for the number of RAID sets, GET
// RAID CONFIG for one set's RAID type and member drives, and reading their answers
// without ever stepping past the buffer the request was sent in.
#include <array>
#include <cstdint>
#include <optional>

#include "platform/StorageStack.h"

namespace flox {

// Result of Raid_CSMI_ioctl when the miniport call fails with one of the system errors that
// say the adapter cannot answer CSMI (invalid function, not supported, device gone, busy,
// I/O device error).
inline constexpr std::int32_t kRaidIoctlFailed = 6;

// Fills the request header of buffer (signature "CSMIARY", time-out 60 seconds, the control
// code, return code 0, Length = size - 28) and sends IOCTL_SCSI_MINIPORT on the open port
// with the buffer as input and output. 0 when the call succeeds (the driver's return code
// in the header is not looked at) and when it fails with any other system error; 6, with a
// log line, for the five errors above. A buffer shorter than the header is not sent (6).
std::int32_t Raid_CSMI_ioctl(platform::Handle port, std::uint32_t controlCode, std::uint8_t* buffer,
                             std::uint32_t size);

struct RaidInfo {
  std::uint32_t raidSetCount = 0;
  std::uint32_t maxDrivesPerSet = 0;
};

// GET RAID INFO in a zeroed buffer (128 bytes). A non-zero result of Raid_CSMI_ioctl is
// logged and returned. A call that failed in a way Raid_CSMI_ioctl lets pass leaves the
// buffer zeroed, which reads as no RAID set.
std::int32_t Raid_GetRaidInfo(platform::Handle port, RaidInfo& info);

// Size of the GET RAID CONFIG buffer: sets x drives per set x 136 + 200 bytes. None when
// the controller's figures make it larger than a request can describe (its Length field
// is 32 bits wide).
std::optional<std::uint32_t> RaidConfigBufferSize(const RaidInfo& info);

// GET RAID CONFIG of set setIndex in buffer (size bytes, zeroed by the caller): puts the
// set index into the request and sends it with Raid_CSMI_ioctl; returns its result.
std::int32_t Raid_GetRaidConfig(platform::Handle port, std::uint32_t setIndex, std::uint8_t* buffer,
                                std::uint32_t size);

// One set's GET RAID CONFIG answer, read inside its buffer only.
class RaidConfigAnswer {
 public:
  RaidConfigAnswer(const std::uint8_t* buffer, std::uint32_t size) : buffer_(buffer), size_(size) {}

  std::uint8_t RaidType() const;
  // The drive count the controller reports, cut to the member records the buffer holds:
  // a controller that claims more members than its answer has room for does not make the
  // reader go past the buffer, and those members are not there for it.
  std::uint32_t MemberCount() const;
  // The SAS address of member record d (d < MemberCount()), byte for byte as reported.
  std::array<std::uint8_t, 8> MemberSasAddress(std::uint32_t member) const;

 private:
  const std::uint8_t* buffer_;
  std::uint32_t size_;
};

}  // namespace flox
