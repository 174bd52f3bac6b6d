#pragma once
// The real Linux machine as the front ends set it up: the drive map, the storage stack
// and the lookups over one system-call layer, and what the front ends must tell the user
// about access to the drives.
//
//   LinuxMachine machine;  // the kernel of this computer
//   ScopedServices installed(machine.MachineServices());
//   ... machine.DeviceNode(disk.PhysicalDriveNo) is the row's /dev node.
#include <memory>
#include <string>

#include "platform/FileLock.h"
#include "platform/Machine.h"
#include "platform/linux/DriveMap.h"
#include "platform/linux/LinuxLookups.h"
#include "platform/linux/LinuxStorageStack.h"
#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

// What the interactive front ends show when the drives cannot be opened.
inline constexpr wchar_t kNeedsRootMessage[] =
    L"FLOX needs root to open the drives. Run it again as root, for example with sudo.";
// Root, and still refused: a container or a security policy keeps the drives away.
inline constexpr wchar_t kRefusedToRootMessage[] =
    L"FLOX runs as root, but the system refused to open the drives (a container or a "
    L"security policy may forbid it).";

// Where every copy of the tool on this computer takes its lock: "flox.lock" in LockFolder()
// (root's /run/flox lives in memory, so a lock file never outlasts a restart, and the kernel
// drops the lock with its holder).
std::wstring DriveLockPath();

class LinuxMachine final : public IMachine {
 public:
  // The drives of this computer, through its kernel.
  LinuxMachine();
  // The drives behind these calls (a scripted kernel in tests); the calls must outlive
  // the machine. Reads the drive map.
  explicit LinuxMachine(ISystemCalls& calls);
  // The same, locked with the lock file at lockPath.
  LinuxMachine(ISystemCalls& calls, std::wstring lockPath);
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  // Storage stack and lookups (no WMI: the lookups answer the SCSI address; no resources:
  // the built-in ones serve). Without root no drive answers an ATA command, so the scan
  // is then given no storage stack at all rather than opening every disk only to log a
  // failure for each.
  Services MachineServices() override;

  // Empty when the disks can be opened; otherwise what to tell the user: kNeedsRootMessage
  // when this process is not root (the ATA pass-through needs root even where the node
  // can be opened), kRefusedToRootMessage when the kernel refuses a disk to root.
  std::wstring AccessProblem() override;

  // The /dev node of a drive number of the current map.
  std::wstring DeviceNode(int driveNumber) const override;

  // A real machine keeps its own state: nothing to write.
  bool Save(std::wstring& error) const override;

  // From the kernel's power supply class (PowerSupply.h).
  std::optional<int> BatteryPercentOnBattery() override;

  // Takes DriveLockPath() (the machine of scripted calls takes its own lock file, or none).
  bool LockDrives(std::wstring& problem) override;

  // Reads the drive map again, so that a scan sees the disks plugged in or removed since.
  void Refresh() override;

  // Drive number → /dev node, model and serial, for listings and row details.
  const DriveMap& Drives() const { return drives_; }

 private:
  std::unique_ptr<ISystemCalls> ownCalls_;  // the kernel's, when no calls were given
  ISystemCalls& calls_;
  DriveMap drives_;
  LinuxStorageStack storage_;
  LinuxLookups lookups_;
  std::wstring lockPath_;  // empty: takes no lock
  FileLock lock_;
};

}  // namespace flox::platform::linux_
