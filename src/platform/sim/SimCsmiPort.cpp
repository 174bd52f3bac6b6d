#include "platform/sim/SimCsmiPort.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/wire/Csmi.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox::platform::sim {
namespace {

using wire::ReadLe32;
using wire::WriteLe32;

constexpr std::size_t kHeaderSize = sizeof(wire::CsmiIoctlHeader);
constexpr std::uint32_t kStripeSizeBlocks = 128;
// The set's capacity in mebibytes of 512-byte sectors.
constexpr std::uint64_t kSectorsPerMebibyte = 2048;

// A blank-padded text field of a member record.
template <std::size_t N>
void PutText(std::uint8_t (&field)[N], std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

bool SignatureIs(const std::vector<std::uint8_t>& frame, const char (&signature)[8]) {
  return std::memcmp(frame.data() + offsetof(wire::CsmiIoctlHeader, Signature), signature, 8) == 0;
}

}  // namespace

SimCsmiPort::SimCsmiPort(int number, bool speaksCsmi, std::uint8_t raidType, std::vector<CsmiMember> members)
    : number_(number), speaksCsmi_(speaksCsmi), raidType_(raidType), members_(std::move(members)) {}

SimSataDrive* SimCsmiPort::FindMember(const SasAddress& address) const {
  for (const CsmiMember& member : members_) {
    if (member.sasAddress == address) return member.drive.get();
  }
  return nullptr;
}

MiniportReply SimCsmiPort::Miniport(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  MiniportReply reply;
  if (in.size() < kHeaderSize || out.size() < kHeaderSize) {
    reply.result = {false, 0, win32::kInsufficientBuffer};
    return reply;
  }
  wire::CsmiIoctlHeader header{};
  std::memcpy(&header, in.data(), kHeaderSize);
  const std::uint64_t total = std::uint64_t{header.HeaderLength} + header.Length;
  if (header.HeaderLength != kHeaderSize || total > in.size() || total > out.size()) {
    reply.result = {false, 0, win32::kInvalidParameter};
    return reply;
  }
  std::vector<std::uint8_t> frame(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(total));

  // The RST driver's own requests reach this port too; it does not carry them yet.
  if (SignatureIs(frame, wire::kRstNvmeSignature) || SignatureIs(frame, wire::kRstFirmwareSignature)) {
    reply.result = {false, 0, win32::kNotSupported};
    return reply;
  }
  const bool sas = SignatureIs(frame, wire::kCsmiSasSignature);
  const bool raid = SignatureIs(frame, wire::kCsmiRaidSignature);
  if (!speaksCsmi_ || (!sas && !raid)) {
    reply.result = {false, 0, win32::kInvalidFunction};
    return reply;
  }

  std::uint32_t returnCode = wire::kCsmiStatusBadControlCode;
  if (sas && header.ControlCode == wire::kCsmiControlCodeStpPassThrough) {
    returnCode = StpPassThrough(frame, reply);
    if (reply.hung) {
      reply.timeoutSeconds = header.Timeout;
      return reply;
    }
  } else if (raid && header.ControlCode == wire::kCsmiControlCodeGetRaidInfo) {
    returnCode = RaidInfo(frame);
  } else if (raid && header.ControlCode == wire::kCsmiControlCodeGetRaidConfig) {
    returnCode = RaidConfig(frame);
  }
  WriteLe32(frame.data() + offsetof(wire::CsmiIoctlHeader, ReturnCode), returnCode);
  std::copy(frame.begin(), frame.end(), out.begin());
  reply.result = {true, static_cast<std::uint32_t>(frame.size()), win32::kSuccess};
  return reply;
}

std::uint32_t SimCsmiPort::StpPassThrough(std::vector<std::uint8_t>& frame, MiniportReply& reply) {
  using Frame = wire::CsmiStpPassThroughBuffer;
  if (frame.size() < wire::kCsmiStpDataOffset) return wire::kCsmiStatusInvalidParameter;
  const std::uint32_t flags = ReadLe32(frame.data() + offsetof(Frame, Flags));
  const std::uint32_t dataLength = ReadLe32(frame.data() + offsetof(Frame, DataLength));
  const std::uint8_t* fis = frame.data() + offsetof(Frame, CommandFIS);
  const bool read = (flags & wire::kCsmiStpFlagRead) != 0;
  const bool write = (flags & wire::kCsmiStpFlagWrite) != 0;
  if (std::uint64_t{wire::kCsmiStpDataOffset} + dataLength > frame.size() || fis[0] != wire::kFisTypeRegisterHostToDevice ||
      (read && write)) {
    return wire::kCsmiStatusInvalidParameter;
  }

  SasAddress destination{};
  std::memcpy(destination.data(), frame.data() + offsetof(Frame, DestinationSASAddress), destination.size());
  SimSataDrive* drive = FindMember(destination);
  if (drive == nullptr) {
    frame[offsetof(Frame, ConnectionStatus)] = wire::kCsmiOpenRejectNoDestination;
    return wire::kCsmiStatusSuccess;
  }

  AtaCommand command;
  AtaRegisters& r = command.registers;
  r.command = fis[2];
  r.features = fis[3];
  r.lbaLow = fis[4];
  r.lbaMid = fis[5];
  r.lbaHigh = fis[6];
  r.device = fis[7];
  r.previousLbaLow = fis[8];
  r.previousLbaMid = fis[9];
  r.previousLbaHigh = fis[10];
  r.previousFeatures = fis[11];
  r.count = fis[12];
  r.previousCount = fis[13];
  command.direction = read ? DataDirection::In : write ? DataDirection::Out : DataDirection::None;
  if (command.direction != DataDirection::None) {
    command.data = std::span<std::uint8_t>(frame.data() + wire::kCsmiStpDataOffset, dataLength);
  }

  const AtaReply answer = drive->Execute(AtaRoute::CsmiStp, command);
  if (answer.hung) {
    reply.hung = true;
    return wire::kCsmiStatusSuccess;
  }
  frame[offsetof(Frame, ConnectionStatus)] = 0;
  std::uint8_t* status = frame.data() + offsetof(Frame, StatusFIS);
  status[0] = wire::kFisTypeRegisterDeviceToHost;
  status[2] = answer.status;
  status[3] = answer.error;
  status[4] = answer.lbaLow;
  status[5] = answer.lbaMid;
  status[6] = answer.lbaHigh;
  status[7] = answer.device;
  status[8] = answer.previousLbaLow;
  status[9] = answer.previousLbaMid;
  status[10] = answer.previousLbaHigh;
  status[12] = answer.count;
  status[13] = answer.previousCount;
  WriteLe32(frame.data() + offsetof(Frame, DataBytes),
            answer.failed() ? 0 : static_cast<std::uint32_t>(command.data.size()));
  return wire::kCsmiStatusSuccess;
}

// One RAID set holding every member, when there are members.
std::uint32_t SimCsmiPort::RaidInfo(std::vector<std::uint8_t>& frame) const {
  using Info = wire::CsmiRaidInfoBuffer;
  if (frame.size() < offsetof(Info, Reserved)) return wire::kCsmiStatusInvalidParameter;
  WriteLe32(frame.data() + offsetof(Info, NumberOfRaidSets), members_.empty() ? 0 : 1);
  WriteLe32(frame.data() + offsetof(Info, MaxDrivesPerSet), static_cast<std::uint32_t>(members_.size()));
  return wire::kCsmiStatusSuccess;
}

std::uint32_t SimCsmiPort::RaidConfig(std::vector<std::uint8_t>& frame) const {
  using Config = wire::CsmiRaidConfigBuffer;
  if (frame.size() < wire::CsmiRaidDriveOffset(0) || members_.empty() ||
      ReadLe32(frame.data() + offsetof(Config, RaidSetIndex)) != 0 ||
      frame.size() < wire::CsmiRaidDriveOffset(members_.size())) {
    return wire::kCsmiStatusInvalidParameter;
  }
  std::uint64_t smallest = members_.front().drive->sectors();
  for (const CsmiMember& member : members_) smallest = std::min(smallest, member.drive->sectors());
  WriteLe32(frame.data() + offsetof(Config, Capacity),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(smallest / kSectorsPerMebibyte, 0xFFFFFFFF)));
  WriteLe32(frame.data() + offsetof(Config, StripeSize), kStripeSizeBlocks);
  frame[offsetof(Config, RaidType)] = raidType_;
  frame[offsetof(Config, DriveCount)] = static_cast<std::uint8_t>(members_.size());
  for (std::size_t d = 0; d < members_.size(); ++d) {
    const SimSataDrive& drive = *members_[d].drive;
    wire::CsmiRaidDrive record {};
    PutText(record.Model, drive.model());
    PutText(record.Firmware, drive.firmwareRevision());
    PutText(record.SerialNumber, drive.serial());
    std::copy(members_[d].sasAddress.begin(), members_[d].sasAddress.end(), record.SASAddress);
    std::memcpy(frame.data() + wire::CsmiRaidDriveOffset(d), &record, sizeof record);
  }
  return wire::kCsmiStatusSuccess;
}

}  // namespace flox::platform::sim
