/*
 * Answers the miniport requests of a simulated RAID port. Miniport checks the header, copies the
 * request into a frame of its own and picks a handler by signature and control code;
 * StpPassThrough, RaidInfo and RaidConfig write their answers into that frame, which is then
 * copied to the output. Failures come at two levels: a system error in reply.result with the
 * output untouched, or a call that succeeds and carries a CSMI status in ReturnCode. A set is
 * known by its index in sets_, and members refer to it by that index.
 */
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
  // Text longer than the field is cut and no terminator is added: in a field of four, "AB" becomes
  // A, B and two blanks.
  for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

// The frame must hold a whole header; Miniport makes sure of that by requiring HeaderLength to
// equal kHeaderSize before it builds the frame.
bool SignatureIs(const std::vector<std::uint8_t>& frame, const char (&signature)[8]) {
  return std::memcmp(frame.data() + offsetof(wire::CsmiIoctlHeader, Signature), signature, 8) == 0;
}

}  // namespace

SimCsmiPort::SimCsmiPort(int number, bool speaksCsmi, std::vector<RaidSetDescription> sets,
                         std::vector<CsmiMember> members, CsmiPortFaults faults)
    : number_(number), speaksCsmi_(speaksCsmi), sets_(std::move(sets)), members_(std::move(members)), faults_(faults) {}

std::size_t SimCsmiPort::MembersOf(std::size_t set) const {
  return static_cast<std::size_t>(
      std::count_if(members_.begin(), members_.end(), [set](const CsmiMember& member) { return member.set == set; }));
}

// The port keeps ownership of the drive. Null can also mean a member that has this address but no
// SATA drive, so WriteMachine goes on to look for an NVMe member after a null.
SimSataDrive* SimCsmiPort::FindMember(const SasAddress& address) const {
  for (const CsmiMember& member : members_) {
    if (member.sasAddress == address) return member.drive.get();
  }
  return nullptr;
}

// The path number is compared with the third byte of the member's SAS address; SATA members are
// passed over.
SimNvmeController* SimCsmiPort::FindNvmeMember(int path) const {
  for (const CsmiMember& member : members_) {
    if (member.nvme && member.sasAddress[2] == path) return member.nvme.get();
  }
  return nullptr;
}

MiniportReply SimCsmiPort::Miniport(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  MiniportReply reply;
  if (in.size() < kHeaderSize || out.size() < kHeaderSize) {
    reply.result = {false, 0, win32::kInsufficientBuffer};
    return reply;
  }
  wire::CsmiIoctlHeader header {};
  std::memcpy(&header, in.data(), kHeaderSize);
  // Summed in 64 bits: with a 28-byte header, a Length of 0xFFFFFFF0 would wrap to 12 in 32 bits
  // and pass the size checks below.
  const std::uint64_t total = std::uint64_t {header.HeaderLength} + header.Length;
  if (header.HeaderLength != kHeaderSize || total > in.size() || total > out.size()) {
    reply.result = {false, 0, win32::kInvalidParameter};
    return reply;
  }
  // The handlers change this copy in place, so the output stays untouched until the request is
  // done, and in and out may be the same buffer.
  std::vector<std::uint8_t> frame(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(total));

  // An RST request whose path number names no NVMe drive: the driver has nothing to carry.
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

  // The driver's own failures: the call fails with a system error and writes nothing.
  std::uint32_t failure = win32::kSuccess;
  if (raid && header.ControlCode == wire::kCsmiControlCodeGetRaidInfo) {
    failure = faults_.raidInfoError;
  } else if (raid && header.ControlCode == wire::kCsmiControlCodeGetRaidConfig &&
             frame.size() >= wire::CsmiRaidDriveOffset(0)) {
    // The size check in the condition keeps this read inside the frame. A shorter frame or an
    // index past the sets causes no system error here; RaidConfig answers it with an invalid
    // parameter status.
    const std::uint32_t set = ReadLe32(frame.data() + offsetof(wire::CsmiRaidConfigBuffer, RaidSetIndex));
    if (set < sets_.size()) failure = sets_[set].raidConfigError;
  }
  if (failure != win32::kSuccess) {
    reply.result = {false, 0, failure};
    return reply;
  }

  // Stays as it is for a control code that no branch below handles, or one sent under the other
  // signature; the call itself still succeeds.
  std::uint32_t returnCode = wire::kCsmiStatusBadControlCode;
  if (sas && header.ControlCode == wire::kCsmiControlCodeStpPassThrough) {
    returnCode = StpPassThrough(frame, header.Timeout, reply);
    // A hung command leaves before the copy at the end, so the output is not written; the caller
    // gets the request's own timeout instead.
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
  // The frame is no longer than out, as checked above; bytes of out past the frame keep their old
  // content.
  std::copy(frame.begin(), frame.end(), out.begin());
  reply.result = {true, static_cast<std::uint32_t>(frame.size()), win32::kSuccess};
  return reply;
}

// Carries one ATA command to the member at the destination address: unpacks the command FIS into
// registers, runs the drive on the data area of the frame, and packs its reply into the status
// FIS. The CSMI status is success even when no member has the address or the drive reports an
// error; ConnectionStatus tells the first and the status FIS the second. After a hang the returned
// status is not used, as Miniport looks at reply.hung first.
std::uint32_t SimCsmiPort::StpPassThrough(std::vector<std::uint8_t>& frame, std::uint32_t timeoutSeconds,
                                          MiniportReply& reply) {
  using Frame = wire::CsmiStpPassThroughBuffer;
  // The fixed fields must fit before they are read. DataLength comes from the caller, so it is
  // then held to the rest of the frame, in a 64-bit sum that cannot wrap.
  if (frame.size() < wire::kCsmiStpDataOffset) return wire::kCsmiStatusInvalidParameter;
  const std::uint32_t flags = ReadLe32(frame.data() + offsetof(Frame, Flags));
  const std::uint32_t dataLength = ReadLe32(frame.data() + offsetof(Frame, DataLength));
  const std::uint8_t* fis = frame.data() + offsetof(Frame, CommandFIS);
  const bool read = (flags & wire::kCsmiStpFlagRead) != 0;
  const bool write = (flags & wire::kCsmiStpFlagWrite) != 0;
  // A register FIS without the C bit is a device control update: it carries no command.
  if (std::uint64_t {wire::kCsmiStpDataOffset} + dataLength > frame.size() ||
      fis[0] != wire::kFisTypeRegisterHostToDevice || (fis[1] & wire::kFisRegisterCommandBit) == 0 || (read && write)) {
    return wire::kCsmiStatusInvalidParameter;
  }

  SasAddress destination {};
  std::memcpy(destination.data(), frame.data() + offsetof(Frame, DestinationSASAddress), destination.size());
  SimSataDrive* drive = FindMember(destination);
  if (drive == nullptr) {
    frame[offsetof(Frame, ConnectionStatus)] = wire::kCsmiOpenRejectNoDestination;
    return wire::kCsmiStatusSuccess;
  }

  AtaCommand command;
  AtaRegisters& r = command.registers;
  // In a 48-bit command the previous registers hold the upper bytes: LBA 0x01000000 arrives with
  // fis[4] to fis[6] at 0 and fis[8] at 1.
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
  // Without a direction the span stays empty whatever DataLength says, and DataBytes comes out as
  // 0. Otherwise it points into the frame, so what the drive writes there is already in its place
  // in the answer.
  if (command.direction != DataDirection::None) {
    command.data = std::span<std::uint8_t>(frame.data() + wire::kCsmiStpDataOffset, dataLength);
  }

  command.timeoutSeconds = timeoutSeconds;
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

std::uint32_t SimCsmiPort::RaidInfo(std::vector<std::uint8_t>& frame) const {
  using Info = wire::CsmiRaidInfoBuffer;
  if (frame.size() < offsetof(Info, Reserved)) return wire::kCsmiStatusInvalidParameter;
  std::size_t maxDrives = 0;
  // The largest set counts: sets of two and four members give 4, and a port without sets gives 0.
  for (std::size_t set = 0; set < sets_.size(); ++set) maxDrives = std::max(maxDrives, MembersOf(set));
  WriteLe32(frame.data() + offsetof(Info, NumberOfRaidSets), static_cast<std::uint32_t>(sets_.size()));
  WriteLe32(frame.data() + offsetof(Info, MaxDrivesPerSet), static_cast<std::uint32_t>(maxDrives));
  return wire::kCsmiStatusSuccess;
}

// Describes the set named by RaidSetIndex with one record per member, in the order of members_. A
// set with a reported count is answered even when not all its records fit.
std::uint32_t SimCsmiPort::RaidConfig(std::vector<std::uint8_t>& frame) const {
  using Config = wire::CsmiRaidConfigBuffer;
  if (frame.size() < wire::CsmiRaidDriveOffset(0)) return wire::kCsmiStatusInvalidParameter;
  const std::uint32_t index = ReadLe32(frame.data() + offsetof(Config, RaidSetIndex));
  if (index >= sets_.size()) return wire::kCsmiStatusInvalidParameter;
  const RaidSetDescription& set = sets_[index];
  const std::size_t count = MembersOf(index);
  // Counts whole records only; a partial one at the end of the frame is not used.
  const std::size_t room = (frame.size() - wire::CsmiRaidDriveOffset(0)) / sizeof(wire::CsmiRaidDrive);
  // Without a reported count of its own the set must fit the buffer, as a driver insists.
  if (!set.reportedDriveCount && count > room) return wire::kCsmiStatusInvalidParameter;

  std::optional<std::uint64_t> smallest;
  std::size_t written = 0;
  for (const CsmiMember& member : members_) {
    if (member.set != index) continue;
    // The size is taken before the room check, and a full frame skips on instead of ending the
    // loop, so that the smallest size covers members whose records do not fit too.
    const std::uint64_t sectors = member.nvme ? member.nvme->setup().sectors : member.drive->sectors();
    smallest = std::min(smallest.value_or(sectors), sectors);
    if (written == room) continue;
    // Starts zeroed, so that fields not filled below carry nothing over from the request.
    wire::CsmiRaidDrive record {};
    if (member.nvme) {
      PutText(record.Model, member.nvme->setup().model);
      PutText(record.Firmware, member.nvme->firmwareRevision());
      PutText(record.SerialNumber, member.nvme->setup().serial);
    } else {
      PutText(record.Model, member.drive->model());
      PutText(record.Firmware, member.drive->firmwareRevision());
      PutText(record.SerialNumber, member.drive->serial());
    }
    std::copy(member.sasAddress.begin(), member.sasAddress.end(), record.SASAddress);
    std::memcpy(frame.data() + wire::CsmiRaidDriveOffset(written), &record, sizeof record);
    ++written;
  }
  // The capacity is that of the smallest member, whatever the RAID type: 1,953,525,168 sectors
  // give 953,869. A set without members gives 0, and the cap keeps the value within the 32-bit
  // field.
  WriteLe32(frame.data() + offsetof(Config, Capacity), static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                           smallest.value_or(0) / kSectorsPerMebibyte, 0xFFFFFFFF)));
  WriteLe32(frame.data() + offsetof(Config, StripeSize), kStripeSizeBlocks);
  frame[offsetof(Config, RaidType)] = set.raidType;
  // A reported count wins over the real one, so it may differ from the number of records written.
  frame[offsetof(Config, DriveCount)] = set.reportedDriveCount.value_or(static_cast<std::uint8_t>(count));
  return wire::kCsmiStatusSuccess;
}

}  // namespace flox::platform::sim
