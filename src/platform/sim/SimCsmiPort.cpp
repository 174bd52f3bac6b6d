#include "platform/sim/SimCsmiPort.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/wire/Csmi.h"

namespace flox::platform::sim {
namespace {

constexpr std::size_t kHeaderSize = sizeof(wire::CsmiIoctlHeader);
constexpr std::uint32_t kControlCodeGetRaidInfo = 10;
constexpr std::uint32_t kControlCodeGetRaidConfig = 11;

// GET RAID INFO and GET RAID CONFIG layouts.
constexpr std::size_t kRaidInfoSetCount = 28;
constexpr std::size_t kRaidInfoMaxDrives = 32;
constexpr std::size_t kRaidInfoEnd = 36;
constexpr std::size_t kRaidConfigSetIndex = 28;
constexpr std::size_t kRaidConfigCapacity = 32;
constexpr std::size_t kRaidConfigStripeSize = 36;
constexpr std::size_t kRaidConfigType = 40;
constexpr std::size_t kRaidConfigDriveCount = 43;
constexpr std::size_t kRaidConfigFirstDrive = 64;
constexpr std::size_t kRaidDriveSize = 136;
constexpr std::size_t kRaidDriveModel = 0;
constexpr std::size_t kRaidDriveFirmware = 40;
constexpr std::size_t kRaidDriveSerial = 48;
constexpr std::size_t kRaidDriveSasAddress = 88;

// Register device-to-host FIS.
constexpr std::uint8_t kFisRegisterHostToDevice = 0x27;
constexpr std::uint8_t kFisRegisterDeviceToHost = 0x34;

std::uint32_t Read32(const std::vector<std::uint8_t>& frame, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{frame[offset + i]} << (8 * i);
  return value;
}

void Write32(std::vector<std::uint8_t>& frame, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) frame[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteText(std::vector<std::uint8_t>& frame, std::size_t offset, std::size_t length, std::string_view text) {
  for (std::size_t i = 0; i < length; ++i) frame[offset + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

bool SignatureIs(const std::vector<std::uint8_t>& frame, std::string_view signature) {
  return std::memcmp(frame.data() + offsetof(wire::CsmiIoctlHeader, Signature), signature.data(), 8) == 0;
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
  if (SignatureIs(frame, std::string_view("IntelNvm", 8)) || SignatureIs(frame, std::string_view("IntelFw ", 8))) {
    reply.result = {false, 0, win32::kNotSupported};
    return reply;
  }
  const bool sas = SignatureIs(frame, std::string_view("CSMISAS\0", 8));
  const bool raid = SignatureIs(frame, std::string_view("CSMIARY\0", 8));
  if (!speaksCsmi_ || (!sas && !raid)) {
    reply.result = {false, 0, win32::kInvalidFunction};
    return reply;
  }

  std::uint32_t returnCode = kCsmiStatusBadControlCode;
  if (sas && header.ControlCode == wire::kCsmiControlCodeStpPassThrough) {
    returnCode = StpPassThrough(frame, reply);
    if (reply.hung) {
      reply.timeoutSeconds = header.Timeout;
      return reply;
    }
  } else if (raid && header.ControlCode == kControlCodeGetRaidInfo) {
    returnCode = RaidInfo(frame);
  } else if (raid && header.ControlCode == kControlCodeGetRaidConfig) {
    returnCode = RaidConfig(frame);
  }
  Write32(frame, offsetof(wire::CsmiIoctlHeader, ReturnCode), returnCode);
  std::copy(frame.begin(), frame.end(), out.begin());
  reply.result = {true, static_cast<std::uint32_t>(frame.size()), win32::kSuccess};
  return reply;
}

std::uint32_t SimCsmiPort::StpPassThrough(std::vector<std::uint8_t>& frame, MiniportReply& reply) {
  using Frame = wire::CsmiStpPassThroughBuffer;
  if (frame.size() < wire::kCsmiStpDataOffset) return kCsmiStatusInvalidParameter;
  const std::uint32_t flags = Read32(frame, offsetof(Frame, Flags));
  const std::uint32_t dataLength = Read32(frame, offsetof(Frame, DataLength));
  const std::uint8_t* fis = frame.data() + offsetof(Frame, CommandFIS);
  const bool read = (flags & wire::kCsmiStpFlagRead) != 0;
  const bool write = (flags & wire::kCsmiStpFlagWrite) != 0;
  if (std::uint64_t{wire::kCsmiStpDataOffset} + dataLength > frame.size() || fis[0] != kFisRegisterHostToDevice ||
      (read && write)) {
    return kCsmiStatusInvalidParameter;
  }

  SasAddress destination{};
  std::memcpy(destination.data(), frame.data() + offsetof(Frame, DestinationSASAddress), destination.size());
  SimSataDrive* drive = FindMember(destination);
  if (drive == nullptr) {
    frame[offsetof(Frame, ConnectionStatus)] = kCsmiOpenRejectNoDestination;
    return kCsmiStatusSuccess;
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
    return kCsmiStatusSuccess;
  }
  frame[offsetof(Frame, ConnectionStatus)] = 0;
  std::uint8_t* status = frame.data() + offsetof(Frame, StatusFIS);
  status[0] = kFisRegisterDeviceToHost;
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
  Write32(frame, offsetof(Frame, DataBytes), answer.failed() ? 0 : static_cast<std::uint32_t>(command.data.size()));
  return kCsmiStatusSuccess;
}

// One RAID set holding every member, when there are members.
std::uint32_t SimCsmiPort::RaidInfo(std::vector<std::uint8_t>& frame) const {
  if (frame.size() < kRaidInfoEnd) return kCsmiStatusInvalidParameter;
  Write32(frame, kRaidInfoSetCount, members_.empty() ? 0 : 1);
  Write32(frame, kRaidInfoMaxDrives, static_cast<std::uint32_t>(members_.size()));
  return kCsmiStatusSuccess;
}

std::uint32_t SimCsmiPort::RaidConfig(std::vector<std::uint8_t>& frame) const {
  if (frame.size() < kRaidConfigFirstDrive || members_.empty() || Read32(frame, kRaidConfigSetIndex) != 0 ||
      frame.size() < kRaidConfigFirstDrive + kRaidDriveSize * members_.size()) {
    return kCsmiStatusInvalidParameter;
  }
  std::uint64_t smallest = members_.front().drive->sectors();
  for (const CsmiMember& member : members_) smallest = std::min(smallest, member.drive->sectors());
  Write32(frame, kRaidConfigCapacity, static_cast<std::uint32_t>(std::min<std::uint64_t>(smallest / 2048, 0xFFFFFFFF)));
  Write32(frame, kRaidConfigStripeSize, 128);
  frame[kRaidConfigType] = raidType_;
  frame[kRaidConfigDriveCount] = static_cast<std::uint8_t>(members_.size());
  for (std::size_t d = 0; d < members_.size(); ++d) {
    const std::size_t record = kRaidConfigFirstDrive + kRaidDriveSize * d;
    const SimSataDrive& drive = *members_[d].drive;
    WriteText(frame, record + kRaidDriveModel, 40, drive.model());
    WriteText(frame, record + kRaidDriveFirmware, 8, drive.firmwareRevision());
    WriteText(frame, record + kRaidDriveSerial, 40, drive.serial());
    std::copy(members_[d].sasAddress.begin(), members_[d].sasAddress.end(),
              frame.begin() + static_cast<std::ptrdiff_t>(record + kRaidDriveSasAddress));
  }
  return kCsmiStatusSuccess;
}

}  // namespace flox::platform::sim
