/*
 * Builds CSMI RAID requests in a caller's buffer, sends them to the SCSI miniport and decodes the
 * answers by byte offset. Raid_CSMI_ioctl is the common sender, and the answer comes back in the
 * memory that held the request. A caller first reads the set and drive counts, sizes a buffer from
 * them, requests one set's configuration into it, and then reads that buffer through
 * RaidConfigAnswer, which limits member reads to the buffer's size.
 */
#include "discovery/RaidCsmiRequests.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "ata/DeviceControl.h"
#include "log/LogFile.h"
#include "platform/wire/Csmi.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kRaidTimeoutSeconds = 60;
constexpr std::uint32_t kHeaderLength = sizeof(wire::CsmiIoctlHeader);

using Info = wire::CsmiRaidInfoBuffer;
using Config = wire::CsmiRaidConfigBuffer;
constexpr std::size_t kMemberSasAddress = offsetof(wire::CsmiRaidDrive, SASAddress);

// The system errors after which the adapter is taken as one that cannot answer CSMI.
constexpr std::uint32_t kRaidIoctlErrors[] = {
    platform::win32::kInvalidFunction,  // 1
    platform::win32::kNotSupported,     // 50
    55,                                 // ERROR_DEV_NOT_EXIST
    170,                                // ERROR_BUSY
    platform::win32::kIoDevice,         // 1117
};

}  // namespace

std::int32_t Raid_CSMI_ioctl(platform::Handle port, std::uint32_t controlCode, std::uint8_t* buffer,
                             std::uint32_t size) {
  if (buffer == nullptr || size < kHeaderLength) return kRaidIoctlFailed;
  wire::CsmiIoctlHeader header {};
  header.HeaderLength = kHeaderLength;
  std::memcpy(header.Signature, wire::kCsmiRaidSignature, sizeof(header.Signature));
  header.Timeout = kRaidTimeoutSeconds;
  header.ControlCode = controlCode;
  header.ReturnCode = 0;
  // Length counts only the bytes after the header: the 128-byte info request gives 128 - 28 = 100.
  header.Length = size - kHeaderLength;
  // Only the header bytes are overwritten, so a set index placed in the buffer beforehand is sent
  // along.
  std::memcpy(buffer, &header, sizeof(header));

  const platform::IoResult io =
      SendDeviceControl(port, platform::ioctl::kScsiMiniport, buffer, size, buffer, size, nullptr);
  if (io.ok) return 0;
  const auto* last = std::end(kRaidIoctlErrors);
  // A result of 0 therefore does not prove that an answer arrived. Callers pass zeroed buffers so
  // that one left unfilled reads as no sets or no members.
  if (std::find(std::begin(kRaidIoctlErrors), last, io.lastError) == last) return 0;
  WriteLog(L"[ERROR][%S-%d]Raid_CSMI_ioctl error(%d)", "Raid_CSMI_ioctl", 72, static_cast<std::int32_t>(io.lastError));
  return kRaidIoctlFailed;
}

std::int32_t Raid_GetRaidInfo(platform::Handle port, RaidInfo& info) {
  std::array<std::uint8_t, sizeof(Info)> buffer {};
  const std::int32_t result = Raid_CSMI_ioctl(port, wire::kCsmiControlCodeGetRaidInfo, buffer.data(),
                                              static_cast<std::uint32_t>(buffer.size()));
  if (result != 0) {
    WriteLog(L"[ERROR][%S-%d] GetRaidInfo error (%d)", "Raid_GetRaidInfo", 28, result);
    return result;
  }
  info.raidSetCount = wire::ReadLe32(buffer.data() + offsetof(Info, NumberOfRaidSets));
  info.maxDrivesPerSet = wire::ReadLe32(buffer.data() + offsetof(Info, MaxDrivesPerSet));
  return 0;
}

std::optional<std::uint32_t> RaidConfigBufferSize(const RaidInfo& info) {
  // The same size as the 32-bit CsmiRaidConfigBufferSize, computed where it cannot wrap:
  // two 32-bit factors and a record size fit 64 bits.
  const std::uint64_t size =
      std::uint64_t {info.raidSetCount} * info.maxDrivesPerSet * sizeof(wire::CsmiRaidDrive) + sizeof(Config);
  if (size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

std::int32_t Raid_GetRaidConfig(platform::Handle port, std::uint32_t setIndex, std::uint8_t* buffer,
                                std::uint32_t size) {
  // The buffer must reach the first drive record, which keeps the set index write below inside it.
  if (buffer == nullptr || size < wire::CsmiRaidDriveOffset(0)) return kRaidIoctlFailed;
  wire::WriteLe32(buffer + offsetof(Config, RaidSetIndex), setIndex);
  return Raid_CSMI_ioctl(port, wire::kCsmiControlCodeGetRaidConfig, buffer, size);
}

std::uint8_t RaidConfigAnswer::RaidType() const {
  return size_ > offsetof(Config, RaidType) ? buffer_[offsetof(Config, RaidType)] : 0;
}

std::uint32_t RaidConfigAnswer::MemberCount() const {
  // Without this return the subtraction below could wrap to a huge room for a short buffer.
  if (size_ < wire::CsmiRaidDriveOffset(0)) return 0;
  // Division drops a partial record: 300 bytes of records hold 300 / 136 = 2 members, so a
  // reported count of 5 becomes 2.
  const auto room = static_cast<std::uint32_t>((size_ - wire::CsmiRaidDriveOffset(0)) / sizeof(wire::CsmiRaidDrive));
  return std::min<std::uint32_t>(buffer_[offsetof(Config, DriveCount)], room);
}

std::array<std::uint8_t, 8> RaidConfigAnswer::MemberSasAddress(std::uint32_t member) const {
  std::array<std::uint8_t, 8> address {};
  // A member out of range yields eight zero bytes instead of a read past the records.
  if (member >= MemberCount()) return address;
  std::memcpy(address.data(), buffer_ + wire::CsmiRaidDriveOffset(member) + kMemberSasAddress, address.size());
  return address;
}

}  // namespace flox
