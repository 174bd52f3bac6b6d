/*
 * Answers NVMe admin commands from state in memory: the firmware slots, the running revision, a
 * download buffer and the SMART figures. The public entry points take the mutex, let a private
 * method do the work and, for commands, note the outcome in the trace; the private methods expect
 * the mutex to be held. The latency is spent only after the mutex is released. A firmware update
 * goes through in-order pieces, then a commit that moves the buffer into a slot, then either
 * immediate activation or a reset.
 */
#include "platform/sim/SimNvmeController.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/MicrocodeDownload.h"
#include "platform/sim/SimNvmeVendor.h"
#include "platform/sim/StandInFirmware.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox::platform::sim {
namespace {

namespace wire = platform::wire;

constexpr std::uint8_t kOpGetLogPage = wire::kNvmeOpGetLogPage;
constexpr std::uint8_t kOpIdentify = wire::kNvmeOpIdentify;
constexpr std::uint8_t kOpSetFeatures = wire::kNvmeOpSetFeatures;
constexpr std::uint8_t kOpGetFeatures = wire::kNvmeOpGetFeatures;
constexpr std::uint8_t kOpFirmwareCommit = wire::kNvmeOpFirmwareCommit;
constexpr std::uint8_t kOpFirmwareDownload = wire::kNvmeOpFirmwareDownload;

constexpr std::uint8_t kFeatureApst = wire::kNvmeFeatureApst;
constexpr std::uint8_t kLogSmart = wire::kNvmeLogSmartHealth;
constexpr std::uint8_t kLogFirmwareSlots = wire::kNvmeLogFirmwareSlots;

constexpr std::uint16_t kSuccess = 0;
constexpr std::uint16_t kInvalidOpcode = wire::NvmeStatusWord(wire::kNvmeInvalidCommandOpcode);
constexpr std::uint16_t kInvalidField = wire::NvmeStatusWord(wire::kNvmeInvalidFieldInCommand);
constexpr std::uint16_t kInvalidSlot = wire::NvmeStatusWord(wire::kNvmeInvalidFirmwareSlot);
constexpr std::uint16_t kInvalidImage = wire::NvmeStatusWord(wire::kNvmeInvalidFirmwareImage);
constexpr std::uint16_t kInvalidLogPage = wire::NvmeStatusWord(wire::kNvmeInvalidLogPage);
// Not a refusal: Commit returns this after the slot has been chosen, to say that the image starts
// at the next reset.
constexpr std::uint16_t kActivationNeedsReset = wire::NvmeStatusWord(wire::kNvmeActivationRequiresConventionalReset);

// Pads with spaces and cuts text that is too long. It does no bounds check, so the caller must
// make sure that offset + length fits in data.
void PutText(std::span<std::uint8_t> data, std::size_t offset, std::size_t length, const std::string& text) {
  std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(offset), length, ' ');
  std::memcpy(data.data() + offset, text.data(), std::min(length, text.size()));
}

void Put(std::span<std::uint8_t> data, std::size_t offset, std::size_t width, std::uint64_t value) {
  // A field that does not fit whole is left out, which lets a log page be filled for a request
  // shorter than the full structure.
  if (offset + width <= data.size()) wire::WriteLe(data.data() + offset, width, value);
}

}  // namespace

SimNvmeController::SimNvmeController(NvmeControllerSetup setup) : setup_(std::move(setup)) {
  // The slot count must be settled first because it is the upper bound for the active slot: 0
  // becomes 1 and 9 becomes 7. Slots count from 1, so slot n lives at index n - 1, and an empty
  // string marks an empty slot.
  setup_.slotCount = std::clamp<std::uint8_t>(setup_.slotCount, 1, 7);
  setup_.activeSlot = std::clamp<std::uint8_t>(setup_.activeSlot, 1, setup_.slotCount);
  slots_.assign(setup_.slotCount, std::string());
  slots_[setup_.activeSlot - 1] = setup_.firmware;
  running_ = setup_.firmware;
  // Restores an image that was already waiting for a reset. It comes after the active slot is
  // filled because both may be the same slot: the slot then holds the new image while running_
  // keeps the old one. A number out of range means nothing waits.
  if (setup_.resetSlot >= 1 && setup_.resetSlot <= setup_.slotCount) {
    slots_[setup_.resetSlot - 1] = setup_.resetFirmware;
    nextResetSlot_ = setup_.resetSlot;
  }
  // Power state 3 after 100 ms idle in the first entry, the rest empty.
  wire::WriteLe32(apstTable_.data(), wire::MakeNvmeApstEntry(3, 100));
}

NvmeReply SimNvmeController::Admin(const NvmeCommand& command, std::span<std::uint8_t> data) {
  NvmeReply reply;
  std::uint64_t latency = 0;
  {
    const std::lock_guard lock(mutex_);
    reply = Respond(command, data);
    latency = Note(static_cast<std::uint8_t>(command[0] & 0xFF), command[10], reply.status);
  }
  // Spent outside the lock, so that a command taking real time does not hold up other threads that
  // query this controller.
  Spend(latency);
  return reply;
}

std::uint16_t SimNvmeController::DownloadPiece(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::uint64_t latency = 0;
  std::uint16_t status = 0;
  {
    const std::lock_guard lock(mutex_);
    // offset is in bytes here, whereas the download command carries it in dwords. TakePiece checks
    // for a download fault itself, so both routes fail alike.
    status = TakePiece(offset, bytes);
    // Noted as the image download command it stands for: dword 10 the dwords, less one.
    const auto dwords = static_cast<std::uint32_t>((bytes.size() + 3) / 4);
    // 4096 bytes are noted as 1023 and 4097 as 1024; an empty piece is noted as 0, since
    // subtracting one would wrap around.
    latency = Note(kOpFirmwareDownload, dwords == 0 ? 0 : dwords - 1, status);
  }
  Spend(latency);
  return status;
}

std::uint16_t SimNvmeController::ActivateDownloaded(std::uint8_t slot) {
  std::uint64_t latency = 0;
  std::uint16_t status = 0;
  {
    const std::lock_guard lock(mutex_);
    // Commit does not look at the faults, so they are checked here as Respond does for the
    // command. Action 3 replaces the slot's image and activates it.
    const auto fault = setup_.faults.find(kOpFirmwareCommit);
    status = fault != setup_.faults.end() ? fault->second : Commit(slot, 3);
    // Dword 10 as the commit command would carry it: slot in bits 2:0, action in bits 5:3, so slot
    // 2 gives 2 + 24 = 26.
    latency = Note(kOpFirmwareCommit, std::uint32_t {slot} | 3u << 3, status);
  }
  Spend(latency);
  return status;
}

std::string SimNvmeController::firmwareRevision() const {
  const std::lock_guard lock(mutex_);
  return RunningRevision();
}

std::uint8_t SimNvmeController::activeSlot() const {
  const std::lock_guard lock(mutex_);
  return setup_.activeSlot;
}

std::optional<SimNvmeController::ImageAfterReset> SimNvmeController::imageAfterReset() const {
  const std::lock_guard lock(mutex_);
  return PendingImage();
}

// Kept apart from imageAfterReset so that Reset can call it with the mutex already held. With no
// slot chosen it looks at the active one: if slot 1 runs A and action 0 stored B there, B is
// pending although nextResetSlot_ is 0. Storing the running revision again in the active slot
// leaves nothing pending.
std::optional<SimNvmeController::ImageAfterReset> SimNvmeController::PendingImage() const {
  const std::uint8_t slot = nextResetSlot_ != 0 ? nextResetSlot_ : setup_.activeSlot;
  if (slot == setup_.activeSlot && slots_[slot - 1] == running_) return std::nullopt;
  return ImageAfterReset {slot, slots_[slot - 1]};
}

std::uint64_t SimNvmeController::powerCycles() const {
  const std::lock_guard lock(mutex_);
  return setup_.smart.powerCycles;
}

void SimNvmeController::Reset() {
  const std::lock_guard lock(mutex_);
  // The pending image must be worked out before nextResetSlot_ is cleared below. When the
  // controller reverts, the active slot and running_ stay as they were, and an image committed to
  // another slot remains stored there.
  if (const auto pending = PendingImage()) {
    if (setup_.revertsOnReset) {
      // The old image comes back into the active slot if a commit had replaced it there.
      slots_[setup_.activeSlot - 1] = running_;
    } else {
      setup_.activeSlot = pending->slot;
      running_ = pending->revision;
    }
  }
  nextResetSlot_ = 0;
  // A download that was not committed does not survive the reset.
  download_.clear();
  ++setup_.smart.powerCycles;
}

// Identify, the SMART / Health log, the firmware download and commit have figures of their
// own; any other command costs a read or a write by the data direction of its opcode
// (bits 1:0: 10b to the host, 01b to the controller), nothing without data.
std::uint64_t SimNvmeController::Latency(std::uint8_t opcode, std::uint32_t cdw10) const {
  switch (opcode) {
    case kOpIdentify: return timings_.identifyMs;
    case kOpGetLogPage: return (cdw10 & 0xFF) == kLogSmart ? timings_.smartMs : timings_.logReadMs;
    case kOpFirmwareDownload: return timings_.segmentMs;
    case kOpFirmwareCommit: return timings_.activationMs;
    default: break;
  }
  // Get Features (0Ah) ends in 10b and costs a read, Set Features (09h) ends in 01b and costs a
  // write; 11b falls to the default and costs nothing.
  switch (opcode & 3) {
    case 2: return timings_.logReadMs;
    case 1: return timings_.logWriteMs;
    default: return 0;
  }
}

// Needs the mutex, as it appends to the trace. The start and end times are recorded before the
// caller spends the returned latency, and a failed command costs as much as a successful one.
std::uint64_t SimNvmeController::Note(std::uint8_t opcode, std::uint32_t cdw10, std::uint16_t status) {
  const std::uint64_t latency = Latency(opcode, cdw10);
  const CommandTimes times = TimesOfCommand(clock_, latency);
  trace_.push_back({opcode, cdw10, status, times.start, times.end});
  return latency;
}

void SimNvmeController::Spend(std::uint64_t latency) {
  if (clock_ != nullptr) clock_->Spend(latency);
}

NvmeReply SimNvmeController::Respond(const NvmeCommand& command, std::span<std::uint8_t> data) {
  const auto opcode = static_cast<std::uint8_t>(command[0] & 0xFF);
  // An injected fault answers before anything else, so the failed command leaves the controller's
  // state untouched.
  if (const auto fault = setup_.faults.find(opcode); fault != setup_.faults.end()) return {fault->second, 0};
  switch (opcode) {
    case kOpIdentify: {
      const std::uint32_t cns = command[10] & 0xFF;
      // Identify always writes a full structure, so a shorter buffer is refused before the fill;
      // this is also what lets the helpers write without checking bounds.
      if (data.size() < wire::kNvmeDataBytes || (cns != 0 && cns != 1)) return {kInvalidField, 0};
      std::fill(data.begin(), data.end(), 0);
      if (cns == 1) IdentifyController(data);
      else if (command[1] == 1) IdentifyNamespace(data);
      else return {wire::NvmeStatusWord(wire::kNvmeInvalidNamespaceOrFormat), 0};
      return {};
    }
    case kOpGetLogPage: return GetLogPage(command, data);
    case kOpGetFeatures: return Features(command, data, false);
    case kOpSetFeatures: return Features(command, data, true);
    case kOpFirmwareDownload: {
      // Dword 10 is the dword count less one, so 1023 means 4096 bytes. Widening to 64 bits first
      // keeps FFFFFFFFh + 1 from wrapping to 0 and passing the size check.
      const std::uint64_t bytes = (std::uint64_t {command[10]} + 1) * 4;
      if (bytes > data.size()) return {kInvalidField, 0};
      return {TakePiece(std::uint64_t {command[11]} * 4, data.first(bytes)), 0};
    }
    case kOpFirmwareCommit:
      // 1Ah, for example, is slot 2 with action 3.
      return {Commit(static_cast<std::uint8_t>(command[10] & 7), static_cast<std::uint8_t>(command[10] >> 3 & 7)), 0};
    default: break;
  }
  // The vendor part sees only opcodes not handled above. The callback lets it run a standard
  // command through Respond, which neither takes the mutex again nor adds a trace entry of its
  // own.
  if (setup_.vendor) {
    const auto standard = [this](const NvmeCommand& set, std::span<std::uint8_t> bytes) { return Respond(set, bytes); };
    if (const auto reply = setup_.vendor->Admin(command, data, standard)) return *reply;
  }
  return {kInvalidOpcode, 0};
}

// Relies on Respond having zeroed data, so fields not set here read as 0. The download granularity
// is announced in 4 KiB units: 8192 gives 2, and a nonzero value below 4096 is raised to 1.
void SimNvmeController::IdentifyController(std::span<std::uint8_t> data) const {
  using Record = wire::NvmeIdentifyController;
  PutText(data, offsetof(Record, SerialNumber), sizeof(Record::SerialNumber), setup_.serial);
  PutText(data, offsetof(Record, ModelNumber), sizeof(Record::ModelNumber), setup_.model);
  PutText(data, offsetof(Record, FirmwareRevision), sizeof(Record::FirmwareRevision), RunningRevision());
  // The slot count sits above bit 0, so three slots contribute 6 before the activation flag is
  // added.
  data[offsetof(Record, Frmw)] = static_cast<std::uint8_t>(
      setup_.slotCount << 1 | (setup_.activatesWithoutReset ? wire::kNvmeFrmwActivationWithoutReset : 0));
  data[offsetof(Record, Lpa)] = 0x03;  // SMART per namespace, commands supported log
  data[offsetof(Record, Apsta)] = setup_.apstSupported ? 1 : 0;
  // In 4 KiB units; FFh: no restriction.
  data[offsetof(Record, Fwug)] =
      setup_.granularity == 0 ? 0xFF : static_cast<std::uint8_t>(std::max<std::uint32_t>(setup_.granularity / 4096, 1));
  Put(data, offsetof(Record, Nn), sizeof(Record::Nn), 1);  // one namespace
}

void SimNvmeController::IdentifyNamespace(std::span<std::uint8_t> data) const {
  using Record = wire::NvmeIdentifyNamespace;
  Put(data, offsetof(Record, Nsze), 8, setup_.sectors);
  Put(data, offsetof(Record, Ncap), 8, setup_.sectors);
  Put(data, offsetof(Record, Nuse), 8, setup_.sectors);
  data[wire::NvmeLbaDataSizeShiftOffset(0)] = 9;  // LBA format 0: 2^9-byte blocks
}

NvmeReply SimNvmeController::GetLogPage(const NvmeCommand& command, std::span<std::uint8_t> data) const {
  const std::uint8_t log = command[10] & 0xFF;
  // Bits 27:16 carry the dword count less one: 127 asks for 512 bytes, and the largest value,
  // 4095, for 16384. Only that much of data is cleared and filled; the rest stays as the caller
  // left it.
  const std::uint64_t bytes = (std::uint64_t {command[10] >> 16 & 0xFFF} + 1) * 4;
  if (bytes > data.size()) return {kInvalidField, 0};
  std::span<std::uint8_t> page = data.first(bytes);
  std::fill(page.begin(), page.end(), 0);
  if (log == kLogSmart) {
    using Log = wire::NvmeSmartHealthLog;
    const NvmeSmart& smart = setup_.smart;
    Put(page, offsetof(Log, CriticalWarning), 1, smart.criticalWarning);
    Put(page, offsetof(Log, CompositeTemperature), 2, smart.temperatureKelvin);
    Put(page, offsetof(Log, AvailableSpare), 1, smart.availableSpare);
    Put(page, offsetof(Log, AvailableSpareThreshold), 1, smart.spareThreshold);
    Put(page, offsetof(Log, PercentageUsed), 1, smart.percentageUsed);
    Put(page, offsetof(Log, DataUnitsRead), 8, smart.dataUnitsRead);
    Put(page, offsetof(Log, DataUnitsWritten), 8, smart.dataUnitsWritten);
    Put(page, offsetof(Log, PowerCycles), 8, smart.powerCycles);
    Put(page, offsetof(Log, PowerOnHours), 8, smart.powerOnHours);
    Put(page, offsetof(Log, UnsafeShutdowns), 8, smart.unsafeShutdowns);
    Put(page, offsetof(Log, MediaErrors), 8, smart.mediaErrors);
    return {};
  }
  if (log == kLogFirmwareSlots) {
    using Log = wire::NvmeFirmwareSlotLog;
    // The active slot is in the low bits and the slot chosen for the next reset starts at bit 4:
    // active 1 with next 2 gives 21h. The upper part is 0 when no slot was chosen.
    Put(page, offsetof(Log, Afi), 1, setup_.activeSlot | nextResetSlot_ << 4);
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      const std::size_t at = offsetof(Log, Revision) + sizeof(Log::Revision[0]) * slot;
      // Empty slots stay zero rather than becoming spaces. The length check is needed because
      // PutText has none.
      if (!slots_[slot].empty() && at + 8 <= page.size()) PutText(page, at, 8, slots_[slot]);
    }
    return {};
  }
  if (setup_.vendor && setup_.vendor->LogPage(log, page)) return {};
  return {kInvalidLogPage, 0};
}

NvmeReply SimNvmeController::Features(const NvmeCommand& command, std::span<std::uint8_t> data, bool set) {
  const std::uint8_t feature = command[10] & 0xFF;
  if (feature != kFeatureApst || !setup_.apstSupported) return {kInvalidField, 0};
  if (set) {
    setup_.apstEnabled = (command[11] & wire::kNvmeApstEnable) != 0;
    // A buffer too short for the whole table changes only the enable flag; the old table stays and
    // the command still succeeds.
    if (data.size() >= apstTable_.size()) std::copy_n(data.begin(), apstTable_.size(), apstTable_.begin());
    return {kSuccess, 0};
  }
  // Get copies as much of the table as fits and returns the enable flag in the reply value, not in
  // the data.
  const std::size_t bytes = std::min(data.size(), apstTable_.size());
  std::copy_n(apstTable_.begin(), bytes, data.begin());
  return {kSuccess, setup_.apstEnabled ? wire::kNvmeApstEnable : 0u};
}

std::uint16_t SimNvmeController::TakePiece(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (const auto fault = setup_.faults.find(kOpFirmwareDownload); fault != setup_.faults.end()) return fault->second;
  // Offset 0 starts a new image at any time, dropping what was collected before.
  if (offset == 0) download_.clear();
  const bool aligned = setup_.granularity == 0 || offset % setup_.granularity == 0;
  // Pieces must follow each other without gaps: after 4096 bytes only offset 4096 continues, and
  // 8192 throws the whole download away, so the sender has to begin again at 0. Only the offset
  // must be aligned, which allows a last piece of any length.
  if (!aligned || offset != download_.size() || offset + bytes.size() > kMaxFirmwareImageBytes) {
    download_.clear();
    return kInvalidField;
  }
  download_.insert(download_.end(), bytes.begin(), bytes.end());
  return kSuccess;
}

// Actions 0, 1 and 3 replace the slot's image with the one downloaded (a stand-in image
// whose header length matches what arrived); 2 and 3 activate the slot.
std::uint16_t SimNvmeController::Commit(std::uint8_t slot, std::uint8_t action) {
  // Slot 0 leaves the choice to the controller, which takes the active slot. This must precede the
  // indexing by slot - 1.
  if (slot == 0) slot = setup_.activeSlot;
  if (slot > setup_.slotCount || action > 3) return slot > setup_.slotCount ? kInvalidSlot : kInvalidField;
  if (action != 2) {
    StandInFirmwareHeader header {};
    if (download_.size() < sizeof(header)) return kInvalidImage;
    std::memcpy(&header, download_.data(), sizeof(header));
    // Comparing the header's length with the bytes received catches a download that stopped early
    // or ran on.
    if (std::memcmp(header.Magic, kStandInMagic, sizeof(kStandInMagic)) != 0 ||
        header.ImageLength != download_.size()) {
      download_.clear();
      return kInvalidImage;
    }
    std::string revision(header.Revision, sizeof(header.Revision));
    // For a revision of spaces only, find_last_not_of gives npos, and npos + 1 is 0, so the whole
    // text is erased and the slot then counts as empty.
    revision.erase(revision.find_last_not_of(' ') + 1);
    slots_[slot - 1] = revision;
    // Each download serves one commit; another replacing commit needs the image sent again.
    // running_ is still the old revision at this point.
    download_.clear();
  } else if (slots_[slot - 1].empty()) {
    return kInvalidSlot;
  }
  // Storing alone leaves an earlier choice of reset slot in place.
  if (action == 0) return kSuccess;
  if (action == 3 && setup_.activatesWithoutReset) {
    setup_.activeSlot = slot;
    running_ = slots_[slot - 1];
    // Immediate activation cancels an earlier commit that was waiting for a reset.
    nextResetSlot_ = 0;
    return kSuccess;
  }
  // The latest activating commit decides which slot the reset starts. Action 1 asked for
  // activation at reset and so reports plain success; 2 and 3 report that a reset is still needed.
  nextResetSlot_ = slot;
  return action == 1 ? kSuccess : kActivationNeedsReset;
}

}  // namespace flox::platform::sim
