#include "discovery/RaidCsmiRequests.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "log/LogFile.h"
#include "platform/Platform.h"
#include "platform/wire/Csmi.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr char kRaidSignature[8] = "CSMIARY";
constexpr std::uint32_t kRaidTimeoutSeconds = 60;
constexpr std::uint32_t kHeaderLength = sizeof(wire::CsmiIoctlHeader);

// GET RAID INFO answer (CSMI_SAS_RAID_INFO_BUFFER).
constexpr std::size_t kInfoRaidSetCount = 28;
constexpr std::size_t kInfoMaxDrivesPerSet = 32;

// GET RAID CONFIG request and answer (CSMI_SAS_RAID_CONFIG_BUFFER), and its member records
// (CSMI_SAS_RAID_DRIVES).
constexpr std::size_t kConfigSetIndex = 28;
constexpr std::size_t kConfigRaidType = 40;
constexpr std::size_t kConfigDriveCount = 43;
constexpr std::size_t kConfigFirstMember = 64;
constexpr std::size_t kMemberRecordSize = 136;
constexpr std::size_t kMemberSasAddress = 88;
constexpr std::uint64_t kConfigFixedPart = 200;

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
  std::memcpy(header.Signature, kRaidSignature, sizeof(kRaidSignature));
  header.Timeout = kRaidTimeoutSeconds;
  header.ControlCode = controlCode;
  header.ReturnCode = 0;
  header.Length = size - kHeaderLength;
  std::memcpy(buffer, &header, sizeof(header));

  const platform::IoResult io = platform::Storage().DeviceIoControl(
      port, platform::ioctl::kScsiMiniport, buffer, size, buffer, size, nullptr);
  if (io.ok) return 0;
  const auto* last = std::end(kRaidIoctlErrors);
  if (std::find(std::begin(kRaidIoctlErrors), last, io.lastError) == last) return 0;
  WriteLog(L"[ERROR][%S-%d]Raid_CSMI_ioctl error(%d)", "Raid_CSMI_ioctl", 72,
           static_cast<std::int32_t>(io.lastError));
  return kRaidIoctlFailed;
}

std::int32_t Raid_GetRaidInfo(platform::Handle port, RaidInfo& info) {
  std::array<std::uint8_t, kRaidInfoBufferSize> buffer {};
  const std::int32_t result =
      Raid_CSMI_ioctl(port, kCsmiControlCodeGetRaidInfo, buffer.data(), kRaidInfoBufferSize);
  if (result != 0) {
    WriteLog(L"[ERROR][%S-%d] GetRaidInfo error (%d)", "Raid_GetRaidInfo", 28, result);
    return result;
  }
  info.raidSetCount = wire::ReadLe32(buffer.data() + kInfoRaidSetCount);
  info.maxDrivesPerSet = wire::ReadLe32(buffer.data() + kInfoMaxDrivesPerSet);
  return 0;
}

std::optional<std::uint32_t> RaidConfigBufferSize(const RaidInfo& info) {
  // Two 32-bit factors and a record size fit 64 bits without overflow.
  const std::uint64_t size =
      std::uint64_t {info.raidSetCount} * info.maxDrivesPerSet * kMemberRecordSize + kConfigFixedPart;
  if (size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

std::int32_t Raid_GetRaidConfig(platform::Handle port, std::uint32_t setIndex, std::uint8_t* buffer,
                                std::uint32_t size) {
  if (buffer == nullptr || size < kConfigFirstMember) return kRaidIoctlFailed;
  wire::WriteLe32(buffer + kConfigSetIndex, setIndex);
  return Raid_CSMI_ioctl(port, kCsmiControlCodeGetRaidConfig, buffer, size);
}

std::uint8_t RaidConfigAnswer::RaidType() const {
  return size_ > kConfigRaidType ? buffer_[kConfigRaidType] : 0;
}

std::uint32_t RaidConfigAnswer::MemberCount() const {
  if (size_ < kConfigFirstMember) return 0;
  const std::uint32_t room = static_cast<std::uint32_t>((size_ - kConfigFirstMember) / kMemberRecordSize);
  return std::min<std::uint32_t>(buffer_[kConfigDriveCount], room);
}

std::array<std::uint8_t, 8> RaidConfigAnswer::MemberSasAddress(std::uint32_t member) const {
  std::array<std::uint8_t, 8> address {};
  if (member >= MemberCount()) return address;
  std::memcpy(address.data(), buffer_ + kConfigFirstMember + kMemberRecordSize * member + kMemberSasAddress,
              address.size());
  return address;
}

}  // namespace flox
