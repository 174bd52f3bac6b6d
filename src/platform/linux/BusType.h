#pragma once
// The storage bus type of a Linux disk in the numbering of the storage property query
// (wire::bus), told from what sysfs shows of the disk: its kernel name, the path of its
// device in /sys/devices and the driver of its SCSI host.
#include <cstdint>
#include <string_view>

namespace flox::platform::linux_ {

// kernelName: "sda", "nvme0n1", "vda". devicePath: where /sys/block/<name> points, for
// example "../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda".
// hostDriver: /sys/class/scsi_host/host<H>/proc_name, empty for disks without a SCSI host.
std::uint32_t BusTypeOf(std::string_view kernelName, std::string_view devicePath, std::string_view hostDriver);

}  // namespace flox::platform::linux_
