#pragma once
// A simulated NVMe controller: the admin commands the system sends (Identify controller and
// namespace, Get Log Page 0x02 SMART / Health and 0x03 Firmware Slot Information, Get and
// Set Features 0x0C APST, Firmware Image Download 0x11 and Firmware Commit 0x10) answered
// with NVMe status codes, and faults that make a chosen command fail with a chosen status.
// The drivers in front of it (in-box, RST, the Linux kernel) only translate requests.
//
// As a SATA drive does, it answers one command at a time from any thread and spends its
// latency (DeviceTimings) on the caller's clock afterwards, holding nothing; the getters
// that return references are for after the run.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/DeviceTimings.h"
#include "platform/sim/SimClock.h"
#include "platform/wire/Nvme.h"

namespace flox::platform::sim {

class SimNvmeVendor;  // SimNvmeVendor.h

using NvmeCommand = std::array<std::uint32_t, 16>;

// The status half-word of a completion entry: status code in bits 8:1, type in 11:9.
constexpr std::uint16_t NvmeStatus(std::uint8_t type, std::uint8_t code) {
  return wire::MakeNvmeStatusWord(type, code);
}

struct NvmeReply {
  std::uint16_t status = 0;
  std::uint32_t dword0 = 0;
};

// What the controller keeps of every command it received, for tests and the command
// journal: the opcode (0x11 and 0x10 for the drivers' firmware download and activation
// requests too), command dword 10, the status half-word it completed with, and the calling
// thread's virtual time when it arrived and when the controller was done (SimClock).
struct NvmeTraceEntry {
  std::uint8_t opcode = 0;
  std::uint32_t cdw10 = 0;
  std::uint16_t status = 0;
  std::uint64_t startMs = 0;
  std::uint64_t endMs = 0;
};

struct NvmeSmart {
  std::uint8_t criticalWarning = 0;
  std::uint16_t temperatureKelvin = 308;
  std::uint8_t availableSpare = 100;
  std::uint8_t spareThreshold = 10;
  std::uint8_t percentageUsed = 0;
  std::uint64_t dataUnitsRead = 0;
  std::uint64_t dataUnitsWritten = 0;
  std::uint64_t powerCycles = 0;
  std::uint64_t powerOnHours = 0;
  std::uint64_t unsafeShutdowns = 0;
  std::uint64_t mediaErrors = 0;
};

struct NvmeControllerSetup {
  std::string model;
  std::string serial;
  std::string firmware;               // revision of the running firmware (in the active slot)
  std::uint64_t sectors = 0;          // of namespace 1, 512 bytes each
  std::uint8_t slotCount = 2;         // 1 to 7
  std::uint8_t activeSlot = 1;        // 1 to slotCount
  bool activatesWithoutReset = true;  // a commit with action 3 takes effect at once
  // An image a commit left for the next reset (a saved machine's "after_reset"): the slot
  // that runs then and its revision; slot 0 none.
  std::uint8_t resetSlot = 0;
  std::string resetFirmware;
  // The image the next reset would start fails its own check at boot: the controller
  // comes back on the revision it ran before.
  bool revertsOnReset = false;
  std::uint32_t granularity = 4096;    // firmware download offset alignment in bytes; 0 none
  std::uint32_t maxTransfer = 131072;  // the adapter's largest transfer in bytes
  bool apstSupported = true;
  bool apstEnabled = true;
  NvmeSmart smart;
  std::map<std::uint8_t, std::uint16_t> faults;  // admin opcode → status it completes with
  std::shared_ptr<SimNvmeVendor> vendor;         // the maker's vendor commands, when it has them
};

class SimNvmeController {
 public:
  explicit SimNvmeController(NvmeControllerSetup setup);

  // One admin command; data is the command's data buffer in either direction (the bytes the
  // host sends for a command that carries data to the controller).
  NvmeReply Admin(const NvmeCommand& command, std::span<std::uint8_t> data);

  // The firmware download and commit that the drivers' firmware requests come down to,
  // without the dword rounding of the admin commands.
  std::uint16_t DownloadPiece(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Commit action 3 (replace the slot's image and activate it) of the downloaded image.
  std::uint16_t ActivateDownloaded(std::uint8_t slot);

  const NvmeControllerSetup& setup() const { return setup_; }
  // Gives the controller the maker's vendor commands.
  void AttachVendor(std::shared_ptr<SimNvmeVendor> vendor) { setup_.vendor = std::move(vendor); }
  std::string firmwareRevision() const;
  std::uint8_t activeSlot() const;
  // The slot and revision the next reset starts when that differs from what runs now.
  struct ImageAfterReset {
    std::uint8_t slot = 0;
    std::string revision;
  };
  std::optional<ImageAfterReset> imageAfterReset() const;
  std::uint64_t powerCycles() const;

  // A controller reset with a power cycle (the machine restarts): the slot a commit chose
  // for the next reset (or the active slot, whose image a commit may have replaced) starts,
  // unless its image reverts; the Health log's power cycles rise by one, and a partial
  // download is gone.
  void Reset();

  // Latencies of the commands and the clock they are spent on; without a clock the
  // controller answers at once and its trace times stay 0.
  void SetTimings(const DeviceTimings& timings) { timings_ = timings; }
  const DeviceTimings& timings() const { return timings_; }
  void AttachClock(SimClock* clock) { clock_ = clock; }
  const std::vector<NvmeTraceEntry>& trace() const { return trace_; }

 private:
  // The work of Admin, for the vendor commands too, with the lock held.
  NvmeReply Respond(const NvmeCommand& command, std::span<std::uint8_t> data);
  std::uint16_t TakePiece(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  std::uint64_t Latency(std::uint8_t opcode, std::uint32_t cdw10) const;
  // Notes the command in the trace (the lock held) and returns its latency, to be spent
  // once the lock is released.
  std::uint64_t Note(std::uint8_t opcode, std::uint32_t cdw10, std::uint16_t status);
  void Spend(std::uint64_t latency);
  // The revision that runs, which is not always the active slot's image: a commit may
  // have replaced that image for the next reset, and Identify reports what runs.
  const std::string& RunningRevision() const { return running_; }
  std::optional<ImageAfterReset> PendingImage() const;

  void IdentifyController(std::span<std::uint8_t> data) const;
  void IdentifyNamespace(std::span<std::uint8_t> data) const;
  NvmeReply GetLogPage(const NvmeCommand& command, std::span<std::uint8_t> data) const;
  NvmeReply Features(const NvmeCommand& command, std::span<std::uint8_t> data, bool set);
  std::uint16_t Commit(std::uint8_t slot, std::uint8_t action);

  NvmeControllerSetup setup_;
  std::vector<std::string> slots_;      // revision in each slot, slot 1 first
  std::string running_;                 // revision of the running firmware
  std::uint8_t nextResetSlot_ = 0;      // 0: none
  std::vector<std::uint8_t> download_;  // image bytes received so far
  std::array<std::uint8_t, wire::kNvmeApstTableBytes> apstTable_ {};
  DeviceTimings timings_;
  SimClock* clock_ = nullptr;
  std::vector<NvmeTraceEntry> trace_;
  mutable std::mutex mutex_;  // the state above, while a command is answered
};

}  // namespace flox::platform::sim
