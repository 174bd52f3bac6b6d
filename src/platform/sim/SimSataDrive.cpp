/*
 * Plays the device end of ATA commands from state held in memory: the IDENTIFY page, the SMART
 * settings, the PPID page and a firmware download in progress. Execute takes mutex_, lets Respond
 * apply the configured faults and dispatch on the command code, prices the answer with Latency,
 * turns an answer that is too late for the host into a hang, and adds an entry to trace_. The
 * latency itself is spent after the lock is released. The handlers run under that lock and build
 * their replies from the registers the host sent. Restart settles whatever a completed download
 * left pending.
 */
#include "platform/sim/SimSataDrive.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/IdentifyPage.h"
#include "platform/wire/Ata.h"
#include "platform/wire/VarnexVendor.h"

namespace flox::platform::sim {
namespace {

constexpr std::uint8_t kStatusGood = wire::kAtaStatusGood;
// ERR is set on top of the good status, so 0x50 becomes 0x51; the reason then stands in the error
// register.
constexpr std::uint8_t kStatusError = wire::kAtaStatusGood | wire::kAtaStatusErr;
constexpr std::uint8_t kErrorAbort = wire::kAtaErrorAbrt;
constexpr std::uint32_t kSector = 512;

constexpr std::uint8_t kCmdIdentify = wire::kAtaIdentifyDevice;
constexpr std::uint8_t kCmdSmart = wire::kAtaSmart;
constexpr std::uint8_t kCmdReadLogExt = wire::kAtaReadLogExt;
constexpr std::uint8_t kCmdWriteLogExt = wire::kAtaWriteLogExt;
constexpr std::uint8_t kCmdDownloadMicrocode = wire::kAtaDownloadMicrocode;
constexpr std::uint8_t kCmdStandbyImmediate = wire::kAtaStandbyImmediate;
constexpr std::uint8_t kCmdVendor = wire::kVendorCommand;

constexpr std::uint8_t kSmartReadData = wire::kAtaSmartReadData;
constexpr std::uint8_t kSmartReadThresholds = wire::kAtaSmartReadThresholds;
constexpr std::uint8_t kSmartSignatureMid = wire::kAtaSmartSignatureMid;
constexpr std::uint8_t kSmartSignatureHigh = wire::kAtaSmartSignatureHigh;
constexpr std::uint8_t kDownloadWithOffsets = wire::kAtaDownloadOffsetsSave;
constexpr std::uint8_t kPpidLog = wire::kAtaPpidLog;

// Only the low four bits count, so a word of 0x1003 yields form factor 3.
std::uint16_t FormFactorOf(const SectorPage& identify) { return IdentifyFormFactor(identify) & 0x000F; }

std::string TrimRight(std::string text) {
  // A text of blanks only gives npos, and npos + 1 wraps to 0, so the whole text is erased. A text
  // without trailing blanks erases from its end, which changes nothing.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The registers as they stand after a command: what the host sent, with the status.
AtaReply Answer(const AtaRegisters& in, std::uint8_t status, std::uint8_t error) {
  AtaReply reply;
  reply.status = status;
  reply.error = error;
  reply.count = in.count;
  reply.lbaLow = in.lbaLow;
  reply.lbaMid = in.lbaMid;
  reply.lbaHigh = in.lbaHigh;
  reply.previousCount = in.previousCount;
  reply.previousLbaLow = in.previousLbaLow;
  reply.previousLbaMid = in.previousLbaMid;
  reply.previousLbaHigh = in.previousLbaHigh;
  reply.device = in.device;
  return reply;
}

AtaReply Done(const AtaCommand& command) { return Answer(command.registers, kStatusGood, 0); }
// An abort is still an answer: it is priced and traced like a success, and the host finds the
// failure in the status and error registers.
AtaReply Aborted(const AtaCommand& command) { return Answer(command.registers, kStatusError, kErrorAbort); }

// An empty list matches nothing, so a drive without configured faults goes on to its normal
// answers.
bool AnyMatches(const std::vector<CommandMatch>& matches, const AtaRegisters& registers) {
  return std::any_of(matches.begin(), matches.end(), [&](const CommandMatch& m) { return m.Matches(registers); });
}

// The part of the host's buffer a transfer of `bytes` uses, when the command moves data
// the way the host prepared for and the buffer is long enough.
std::optional<std::span<std::uint8_t>> Transfer(const AtaCommand& command, DataDirection direction, std::size_t bytes) {
  if (command.direction != direction || command.data.size() < bytes) return std::nullopt;
  // A longer buffer is accepted but only its front is used: an IDENTIFY into 4096 bytes writes the
  // first 512 and leaves the rest alone.
  return command.data.first(bytes);
}

// The 16-bit page number is split over the current and previous register: lbaMid 0x01 with
// previousLbaMid 0x02 means page 0x0201, or 513.
std::uint16_t LogPage(const AtaRegisters& r) { return static_cast<std::uint16_t>(r.lbaMid | (r.previousLbaMid << 8)); }
std::uint16_t LogPageCount(const AtaRegisters& r) {
  return static_cast<std::uint16_t>(r.count | (r.previousCount << 8));
}

}  // namespace

SimSataDrive::SimSataDrive(const SectorPage& identify, SmartSettings smart, std::optional<SectorPage> ppidPage,
                           DriveFaults faults, VendorSettings vendor)
    : identify_(identify),
      smart_(std::move(smart)),
      ppidPage_(ppidPage),
      faults_(std::move(faults)),
      vendor_(std::move(vendor)) {}

// The text getters lock because ActivateFirmware may be rewriting identify_ on another thread.
// std::mutex is not recursive, so nothing that runs under Execute may call them; the handlers read
// identify_ directly instead.
std::string SimSataDrive::model() const {
  const std::lock_guard lock(mutex_);
  return TrimRight(ReadAtaString(identify_, kIdentifyModelOffset, kIdentifyModelLength));
}
std::string SimSataDrive::serial() const {
  const std::lock_guard lock(mutex_);
  return TrimRight(ReadAtaString(identify_, kIdentifySerialOffset, kIdentifySerialLength));
}
std::string SimSataDrive::firmwareRevision() const {
  const std::lock_guard lock(mutex_);
  return TrimRight(ReadAtaString(identify_, kIdentifyFirmwareOffset, kIdentifyFirmwareLength));
}
std::uint64_t SimSataDrive::sectors() const {
  const std::lock_guard lock(mutex_);
  return IdentifySectors(identify_);
}
std::uint16_t SimSataDrive::formFactor() const {
  const std::lock_guard lock(mutex_);
  return FormFactorOf(identify_);
}
bool SimSataDrive::inStandby() const {
  const std::lock_guard lock(mutex_);
  return standby_;
}

AtaReply SimSataDrive::Execute(AtaRoute route, const AtaCommand& command) {
  AtaReply reply;
  std::uint64_t latency = 0;
  {
    const std::lock_guard lock(mutex_);
    // Cleared for every command, so that activation time is charged only to the segment that
    // completes an image. Respond may set it again, and Latency reads it afterwards, which fixes
    // the order of these three steps.
    imageCompleted_ = false;
    reply = Respond(command);
    latency = Latency(command, reply);
    const std::uint64_t charged = clock_ != nullptr ? clock_->Charged(latency) : latency;
    // An answer exactly at the limit still counts: with a timeout of 10 seconds, 10000 ms passes
    // and 10001 ms hangs. A timeout of 0 means no limit. Respond has already run, so a late
    // command keeps its effect on the drive, such as a written log page, although the host never
    // hears of it.
    if (command.timeoutSeconds != 0 && charged > std::uint64_t {command.timeoutSeconds} * 1000) {
      // The answer comes after the host gave up: the host's timeout is all it sees.
      reply = AtaReply {};
      reply.hung = true;
      // The drive spends nothing on a late answer, because the caller accounts for the host's
      // wait; charging both would move the clock twice.
      latency = 0;
    }
    const CommandTimes times = TimesOfCommand(clock_, latency);
    trace_.push_back({route, command.registers, command.direction, static_cast<std::uint32_t>(command.data.size()),
                      !reply.hung, reply.status, reply.error, times.start, times.end});
  }
  // Spent outside the lock, so other threads can reach the drive while this caller's time passes.
  if (clock_ != nullptr) clock_->Spend(latency);
  return reply;
}

// What the command costs when the drive answered it; vendor commands that bring data to
// the host count as reads, the others as writes.
std::uint64_t SimSataDrive::Latency(const AtaCommand& command, const AtaReply& reply) const {
  if (reply.hung) return 0;
  switch (command.registers.command) {
    case kCmdIdentify: return timings_.identifyMs;
    case kCmdSmart: return timings_.smartMs;
    case kCmdReadLogExt: return timings_.logReadMs;
    case kCmdWriteLogExt: return timings_.logWriteMs;
    // An activation deferred to the restart costs the activation time here too, since
    // imageCompleted_ is set in both cases.
    case kCmdDownloadMicrocode: return timings_.segmentMs + (imageCompleted_ ? timings_.activationMs : 0);
    case kCmdStandbyImmediate: return timings_.standbyMs;
    case kCmdVendor: return command.direction == DataDirection::In ? timings_.logReadMs : timings_.logWriteMs;
    default: return 0;
  }
}

AtaReply SimSataDrive::Respond(const AtaCommand& command) {
  // The order matters: a command that a timeout fault already swallows does not reach
  // AnswersNoMore and uses up none of its allowed answers. A hung command also leaves standby_ as
  // it was.
  if (power_.powerLossHappened() || AnyMatches(faults_.timeout, command.registers) ||
      AnswersNoMore(command.registers)) {
    AtaReply reply;
    reply.hung = true;
    return reply;
  }
  standby_ = false;  // any command wakes the drive
  if (AnyMatches(faults_.abort, command.registers)) return Aborted(command);
  switch (command.registers.command) {
    case kCmdIdentify: return Identify(command);
    case kCmdSmart: return Smart(command);
    case kCmdReadLogExt: return PpidLog(command, DataDirection::In);
    case kCmdWriteLogExt: return PpidLog(command, DataDirection::Out);
    case kCmdDownloadMicrocode: return DownloadMicrocode(command);
    case kCmdStandbyImmediate: return StandbyImmediate(command);
    case kCmdVendor: return Vendor(command);
    default: return Aborted(command);
  }
}

// Counts the command against the answers a timeout_after fault allows; true once they
// are used up.
bool SimSataDrive::AnswersNoMore(const AtaRegisters& registers) {
  // Sized on first use; later calls keep the counts, as the fault list does not change in between.
  // Restart does not reset them.
  answered_.resize(faults_.timeoutAfter.size());
  for (std::size_t i = 0; i < faults_.timeoutAfter.size(); ++i) {
    if (!faults_.timeoutAfter[i].match.Matches(registers)) continue;
    // With answers set to 2, the first two matching commands raise the count to 2 and the third
    // returns true. Each entry counts for itself, and a command the drive goes on to abort has
    // been counted as well.
    if (answered_[i] >= faults_.timeoutAfter[i].answers) return true;
    ++answered_[i];
  }
  return false;
}

AtaReply SimSataDrive::Identify(const AtaCommand& command) { return SendPage(command, identify_); }

AtaReply SimSataDrive::Smart(const AtaCommand& command) {
  const AtaRegisters& r = command.registers;
  // Both signature bytes must be present before the subcommand is looked at, so a SMART command
  // without them is aborted whatever its features register says.
  if (r.lbaMid != kSmartSignatureMid || r.lbaHigh != kSmartSignatureHigh) return Aborted(command);
  if (r.features == kSmartReadData) return SendPage(command, BuildSmartDataPage(smart_));
  if (r.features == kSmartReadThresholds) return SendPage(command, BuildSmartThresholdsPage(smart_));
  return Aborted(command);
}

AtaReply SimSataDrive::SendPage(const AtaCommand& command, const SectorPage& page) {
  const auto data = Transfer(command, DataDirection::In, kSector);
  // The wrong direction or a buffer under 512 bytes aborts the command before anything is copied.
  if (!data) return Aborted(command);
  std::memcpy(data->data(), page.data(), kSector);
  return Done(command);
}

// READ LOG EXT (direction in) and WRITE LOG EXT (out) of the PPID log, which has one page.
AtaReply SimSataDrive::PpidLog(const AtaCommand& command, DataDirection direction) {
  const AtaRegisters& r = command.registers;
  const auto data = Transfer(command, direction, kSector);
  // Only page 0 with a count of exactly one passes, so a count of 0 is refused. The test for
  // ppidPage_ comes before the dereferences below, which rely on it.
  if (!ppidPage_ || r.lbaLow != kPpidLog || LogPage(r) != 0 || LogPageCount(r) != 1 || !data) {
    return Aborted(command);
  }
  if (direction == DataDirection::In) {
    std::memcpy(data->data(), ppidPage_->data(), kSector);
  } else {
    // The page is replaced as received, without a look at its content, and the next read returns
    // it.
    std::memcpy(ppidPage_->data(), data->data(), kSector);
  }
  return Done(command);
}

// Block count in count (7:0) and LBA low (15:8), block offset in LBA mid and high.
AtaReply SimSataDrive::DownloadMicrocode(const AtaCommand& command) {
  const AtaRegisters& r = command.registers;
  // Count 0x40 with LBA low 0 is 64 blocks, a segment of 32768 bytes; count 0 with LBA low 1 is
  // 256 blocks, or 131072 bytes.
  const std::uint32_t blocks = r.count | (std::uint32_t {r.lbaLow} << 8);
  const std::uint32_t offset = r.lbaMid | (std::uint32_t {r.lbaHigh} << 8);
  if (r.features != kDownloadWithOffsets || blocks == 0) return Aborted(command);
  const auto data = Transfer(command, DataDirection::Out, std::size_t {blocks} * kSector);
  if (!data) return Aborted(command);
  const int segment = download_.NextSegmentNumber(offset);
  // The power event is checked before the segment is staged, so the segment during which power
  // goes is never taken. The host sees no answer.
  if (power_.BeforeSegment(segment, faults_.stopProcessAtSegment, faults_.powerLossAtSegment)) {
    download_.Discard();  // the staged segments live in the drive's RAM
    AtaReply reply;
    reply.hung = true;
    return reply;
  }
  // Segments are numbered from 1, so a setting of 0 never matches. The staged segments are dropped
  // along with the failed one.
  if (segment == faults_.downloadFailAtSegment) {
    download_.Discard();
    return Aborted(command);
  }
  std::string revision;
  switch (download_.TakeSegment(offset, *data, FormFactorOf(identify_), revision)) {
    case MicrocodeDownload::Step::Rejected: return Aborted(command);
    case MicrocodeDownload::Step::MoreExpected: return Done(command);
    case MicrocodeDownload::Step::Activated:
      // Set before the choice below, because Latency needs it for a deferred activation as well.
      imageCompleted_ = true;
      if (faults_.activationDeferred) {
        // IDENTIFY keeps the old revision for now; Restart reads this one.
        pendingRevision_ = revision;
      } else {
        ActivateFirmware(revision);
      }
      return Done(command);
  }
  return Aborted(command);
}

AtaReply SimSataDrive::Vendor(const AtaCommand& command) {
  switch (vendor_.Execute(command, identify_)) {
    case SimVendorCommands::Outcome::Done: return Done(command);
    case SimVendorCommands::Outcome::Aborted: return Aborted(command);
    case SimVendorCommands::Outcome::Hung: break;
  }
  AtaReply reply;
  reply.hung = true;
  return reply;
}

AtaReply SimSataDrive::StandbyImmediate(const AtaCommand& command) {
  // The command moves no data, so a host that supplies a buffer gets an abort and the drive stays
  // awake.
  if (!command.data.empty()) return Aborted(command);
  standby_ = true;
  return Done(command);
}

std::optional<std::string> SimSataDrive::pendingFirmware() const {
  const std::lock_guard lock(mutex_);
  return pendingRevision_;
}

void SimSataDrive::SetPendingFirmware(std::optional<std::string> revision) {
  const std::lock_guard lock(mutex_);
  pendingRevision_ = std::move(revision);
}

void SimSataDrive::Restart() {
  const std::lock_guard lock(mutex_);
  // The pending revision is used before it is cleared below. With revertsOnRestart it is cleared
  // without being used, so the old revision stays.
  if (pendingRevision_ && !faults_.revertsOnRestart) ActivateFirmware(*pendingRevision_);
  pendingRevision_.reset();
  download_.Discard();
  standby_ = false;
  CountUp(smart_, kSmartPowerCycleCount);
}

// The new firmware reports its revision in IDENTIFY from now on; a page that carried a
// valid checksum keeps one.
void SimSataDrive::ActivateFirmware(const std::string& revision) {
  // Checked before the write, because changing the revision bytes spoils the checksum and a later
  // test could not tell a sealed page from an unsealed one.
  const bool sealed = HasValidIdentifyChecksum(identify_);
  WriteAtaString(identify_, kIdentifyFirmwareOffset, kIdentifyFirmwareLength, revision);
  if (sealed) SealIdentifyChecksum(identify_);
}

}  // namespace flox::platform::sim
