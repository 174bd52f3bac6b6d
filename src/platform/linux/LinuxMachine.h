#pragma once
// The real Linux machine as the front ends set it up: the drive map, the storage stack
// and the lookups over one system-call layer, and what the front ends must tell the user
// about access to the drives.
//
//   HostSystemCalls calls;
//   LinuxMachine machine(calls);
//   ScopedServices installed(machine.MachineServices());
//   ... machine.Drives().Find(disk.PhysicalDriveNo)->deviceNode is the row's /dev node.
#include <string>

#include "platform/Platform.h"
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

class LinuxMachine {
 public:
  // Reads the drive map; the calls must outlive the machine.
  explicit LinuxMachine(ISystemCalls& calls);
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  // Storage stack and lookups to install (no WMI: the lookups answer the SCSI address;
  // no resources: the built-in ones serve).
  Services MachineServices();

  // Drive number → /dev node, model and serial, for listings and row details.
  const DriveMap& Drives() const { return drives_; }
  // Reads the map again (disks plugged in or removed). Call it only before a scan: disks
  // found by an earlier scan carry numbers of the old map.
  void Refresh();

  // Empty when the disks can be opened; otherwise what to tell the user: kNeedsRootMessage
  // when this process is not root (the ATA pass-through needs root even where the node
  // can be opened), kRefusedToRootMessage when the kernel refuses a disk to root.
  std::wstring DriveAccessProblem();

 private:
  ISystemCalls& calls_;
  DriveMap drives_;
  LinuxStorageStack storage_;
  LinuxLookups lookups_;
};

}  // namespace flox::platform::linux_
