#pragma once
// The simulated machine: physical drives by number, RAID adapter ports, volumes and WMI,
// described by a JSON file (docs/simulated-machine.md) and reached through the storage
// stack, WMI and concurrency services it provides. Time is virtual and kept per thread
// (SimClock): a timeout advances the calling thread's clock instead of waiting, and the
// drives' latencies are spent as the time mode says.
//
// After a run the machine writes its state back in the same format, so that a second run
// starts from what the drives now hold (firmware revisions, PPID pages).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Concurrency.h"
#include "platform/StorageStack.h"
#include "platform/Wmi.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimCsmiPort.h"
#include "platform/sim/SimNvmeController.h"
#include "platform/sim/SimSataDrive.h"

namespace flox::platform::sim {

struct ScsiAddress {
  int port = 0;
  int bus = 0;
};

// One "\\.\PhysicalDrive%d" and the drive behind it.
struct SimPhysicalDrive {
  int number = 0;
  bool present = true;
  std::uint32_t busType = 11;  // SATA
  bool ataRoute = true;        // answers IOCTL_ATA_PASS_THROUGH_DIRECT
  bool satRoute = true;        // answers ATA PASS-THROUGH(16) through IOCTL_SCSI_PASS_THROUGH_DIRECT
  bool openFails = false;
  bool busQueryFails = false;
  std::optional<ScsiAddress> scsi;        // what WMI reports; none: WMI does not list the drive
  std::optional<std::string> volumeText;  // a captured Linux drive's Volume text
  std::unique_ptr<SimSataDrive> drive;    // null for an NVMe drive
  // An NVMe drive: its controller, behind the in-box driver on this drive, or behind the
  // RST driver of the SCSI port the WMI address names, at the path number of its bus.
  std::unique_ptr<SimNvmeController> nvme;
  bool nvmeBehindRst = false;
};

enum class VolumeKind {
  Disk,     // a volume with extents on the listed drives
  CdRom,    // opens, but has no disk extents
  NoMedia,  // a card reader without a card: cannot be opened
  Network,  // a network drive: cannot be opened as a device
};

struct SimVolume {
  wchar_t letter = L'C';
  VolumeKind kind = VolumeKind::Disk;
  std::vector<int> drives;  // extents in order
};

// Everything a machine file describes.
struct MachineParts {
  std::map<int, SimPhysicalDrive> drives;
  std::map<int, std::unique_ptr<SimCsmiPort>> ports;
  std::vector<SimVolume> volumes;  // sorted by letter
  bool wmiFails = false;
  std::optional<int> batteryPercent;  // runs on battery with this charge; none: on mains
  // Recorded from a Linux computer: the drive lookups answer from the file (volume text,
  // size, SCSI host and channel) as the Linux ones did there.
  bool capturedFromLinux = false;
};

class SimStorageStack;
class SimWmi;

class SimMachine {
 public:
  // Loading never throws; on failure the result is null and error says what and where.
  static std::unique_ptr<SimMachine> FromJsonText(std::string_view text, std::wstring& error);
  // A file that is not a regular one or holds more than kMaxMachineFileBytes is refused.
  static std::unique_ptr<SimMachine> FromFile(std::wstring_view path, std::wstring& error);
  // Far above a machine of twenty drives with the journal of a whole run.
  static constexpr std::uint64_t kMaxMachineFileBytes = 64 * 1024 * 1024;

  SimMachine(MachineParts parts, std::string source);
  ~SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  // The machine's state in its file format: the text it was loaded from with what the
  // drives changed since (firmware revision, PPID page).
  // withJournal keeps each device's command journal of this run (CommandJournal.h).
  std::string ToJson(bool withJournal = false) const;
  bool Save(std::wstring_view path, std::wstring& error, bool withJournal = false) const;

  IStorageStack& storage();
  IWmi& wmi();
  // Threads for side-by-side work that keep the virtual time per thread (VirtualLanes).
  IConcurrency& concurrency();

  // Listed drives, present or not; null when the file does not list the number.
  SimPhysicalDrive* FindDrive(int number);
  const SimPhysicalDrive* FindDrive(int number) const;
  // The device of a listed drive, or null.
  SimSataDrive* Drive(int number);
  SimCsmiPort* FindPort(int number);
  // The NVMe controller the RST driver of port reaches at path, or null.
  SimNvmeController* FindRstNvme(int port, int path);
  const SimCsmiPort* FindPort(int number) const;
  const SimVolume* FindVolume(wchar_t letter) const;
  const std::vector<SimVolume>& volumes() const { return parts_.volumes; }
  // Every listed drive and port, by number.
  const std::map<int, SimPhysicalDrive>& drives() const { return parts_.drives; }
  const std::map<int, std::unique_ptr<SimCsmiPort>>& ports() const { return parts_.ports; }
  bool wmiFails() const { return parts_.wmiFails; }
  std::optional<int> batteryPercent() const { return parts_.batteryPercent; }
  bool capturedFromLinux() const { return parts_.capturedFromLinux; }

  // The computer restarts (MachineRestart.cpp): every drive and port member loses power
  // and comes back, starting the firmware image waiting for it.
  void Restart();

  // The calling thread's virtual time, and a wait the machine answers at once (a timeout).
  std::uint64_t clockMilliseconds() const { return clock_.Now(); }
  void AdvanceClock(std::uint64_t milliseconds) { clock_.Advance(milliseconds); }
  // How the drives' latencies are spent: Virtual (the default), RealTime or Zero.
  TimeMode timeMode() const { return clock_.mode(); }
  void SetTimeMode(TimeMode mode) { clock_.SetMode(mode); }
  SimClock& clock() { return clock_; }

 private:
  void AttachClockToDevices();

  MachineParts parts_;
  std::string source_;
  SimClock clock_;
  std::unique_ptr<IConcurrency> lanes_;
  std::unique_ptr<SimStorageStack> storage_;
  std::unique_ptr<SimWmi> wmi_;
};

}  // namespace flox::platform::sim
