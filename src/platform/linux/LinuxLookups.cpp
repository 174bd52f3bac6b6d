#include "platform/linux/LinuxLookups.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/SysfsAttributes.h"

namespace flox::platform::linux_ {
namespace {

struct BlockDevice {
  std::string name;           // "sda1"
  std::string deviceNumbers;  // "8:1"
};

// The disk itself and its partitions (the entries of its sysfs folder that are partitions).
std::vector<BlockDevice> DiskAndPartitions(ISystemCalls& calls, const std::string& disk) {
  const std::string folder = "/sys/block/" + disk;
  std::vector<BlockDevice> devices {{disk, ReadAttribute(calls, folder + "/dev").value_or("")}};
  for (const std::string& entry : calls.ListDirectory(folder).value_or(std::vector<std::string> {})) {
    const std::string partition = folder + "/" + entry;
    if (entry.rfind(disk, 0) == 0 && calls.ReadFile(partition + "/partition")) {
      devices.push_back({entry, ReadAttribute(calls, partition + "/dev").value_or("")});
    }
  }
  return devices;
}

// The mount's device numbers name the partition, except for file systems that show
// numbers of their own (btrfs); then the source path tells.
bool MountedFrom(const MountEntry& mount, const std::vector<BlockDevice>& devices) {
  return std::any_of(devices.begin(), devices.end(), [&mount](const BlockDevice& device) {
    return (!device.deviceNumbers.empty() && mount.deviceNumbers == device.deviceNumbers) ||
           mount.source == "/dev/" + device.name;
  });
}

}  // namespace

LinuxLookups::LinuxLookups(ISystemCalls& calls, const DriveMap& drives) : calls_(calls), drives_(drives) {}

std::wstring LinuxLookups::GetVolumeText(int driveNumber) {
  const DriveEntry* drive = drives_.Find(driveNumber);
  if (drive == nullptr) return L"Unallocated";
  const std::vector<BlockDevice> devices = DiskAndPartitions(calls_, drive->kernelName);
  std::vector<std::string> mountPoints;
  for (const MountEntry& mount : ParseMountInfo(calls_.ReadFile("/proc/self/mountinfo").value_or(""))) {
    if (MountedFrom(mount, devices) &&
        std::find(mountPoints.begin(), mountPoints.end(), mount.mountPoint) == mountPoints.end()) {
      mountPoints.push_back(mount.mountPoint);
    }
  }
  if (mountPoints.empty()) return L"Unallocated";
  std::string text;
  for (const std::string& mountPoint : mountPoints) {
    if (!text.empty()) text += ',';
    text += mountPoint;
  }
  return Utf8ToWide(text);
}

std::int32_t LinuxLookups::GetDiskCapacityGB(int driveNumber) {
  const DriveEntry* drive = drives_.Find(driveNumber);
  if (drive == nullptr) return 0;
  // sysfs counts the size in 512-byte units whatever the disk's block size.
  const auto sectors = ReadNumberAttribute(calls_, "/sys/block/" + drive->kernelName + "/size");
  if (!sectors) return 0;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t bytes = *sectors > kLargest / 512 ? kLargest : *sectors * 512;
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(bytes / 1'000'000'000, std::numeric_limits<std::int32_t>::max()));
}

bool LinuxLookups::QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) {
  const DriveEntry* drive = drives_.Find(driveNumber);
  if (drive == nullptr) return false;
  if (!drive->scsiAddress) {
    // NVMe namespaces and virtual disks sit on no SCSI host: they have no address, which is
    // an answer and not a failed lookup. Only a SCSI disk whose address cannot be read fails.
    if (drive->kernelName.starts_with("sd")) return false;
    port = -1;
    bus = -1;
    return true;
  }
  port = static_cast<std::int32_t>(drive->scsiAddress->host);
  bus = static_cast<std::int32_t>(drive->scsiAddress->channel);
  return true;
}

}  // namespace flox::platform::linux_
