#pragma once
// One reader per section of a machine file (docs/simulated-machine.md); each lives in the
// file named after its section, so a new key goes beside the keys of its section.
#include <memory>
#include <string>

#include "platform/sim/MachineFile.h"

namespace flox::platform::sim {

// drives[]: one physical drive, its SATA device or its NVMe controller.
void ReadPhysicalDrive(const Json& node, const std::string& where, MachineParts& parts);
// The device part of a SATA drive (also of a RAID member): identity, SMART, PPID, vendor
// commands, command faults and latencies.
std::unique_ptr<SimSataDrive> ReadDevice(const Json& drive, const std::string& where, bool physical);
SmartSettings ReadSmart(const Json& drive, const std::string& where);
VendorSettings ReadVendor(const Json& drive, const std::string& where);
DeviceTimings ReadTimings(const Json& device, const std::string& where);
std::unique_ptr<SimNvmeController> ReadNvmeController(const Json& node, const std::string& where);
// scsi_ports[] and volumes[].
void ReadPort(const Json& node, const std::string& where, MachineParts& parts);
void ReadVolume(const Json& node, const std::string& where, MachineParts& parts);
wchar_t ReadLetter(const Json& node, const std::string& where);

}  // namespace flox::platform::sim
