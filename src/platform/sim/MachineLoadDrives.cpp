// drives[]: number, presence, bus type, routes, SCSI address, volumes and open faults of a
// physical drive; its device or NVMe controller is read by the section readers.
#include "platform/DevicePath.h"
#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;

// Turns one drives[] entry into a SimPhysicalDrive under its number and appends its volumes to the
// machine's shared list. The presence of "nvme" decides the whole path: the accepted keys, the
// default bus type and whether drive.nvme or drive.drive is filled. The code relies on Fault not
// returning, as the route loop below shows: it dereferences a pointer right after the Fault that
// handles null.
void ReadPhysicalDrive(const Json& node, const std::string& where, MachineParts& parts) {
  const Json* nvme = Find(node, "nvme");
  if (nvme != nullptr) {
    CheckKeys(node, where, {"number", "present", "bus_type", "scsi", "volumes", "comment", "nvme", "faults"});
  } else {
    CheckKeys(node, where, {"number",           "present",  "bus_type", "routes",    "scsi",     "volumes",
                            "volume_text",      "comment",  "model",    "serial",    "firmware", "sectors",
                            "form_factor",      "identify", "smart",    "ppid_text", "ppid_raw", "ppid_hex",
                            "pending_firmware", "faults",   "vendor",   "timings",   "journal"});
  }
  SimPhysicalDrive drive;
  drive.number = static_cast<int>(RequiredInteger(node, where, "number", 0, kMaxDeviceNumber));
  if (parts.drives.count(drive.number) != 0) {
    Fault(Member(where, "number"), "drive " + std::to_string(drive.number) + " is listed twice");
  }
  drive.present = Boolean(node, where, "present", true);
  // The fallback depends on the kind of drive, 17 with an "nvme" section and 11 without. A given
  // value wins and is not compared with the kind.
  drive.busType = static_cast<std::uint32_t>(Integer(node, where, "bus_type", 0, 255, nvme != nullptr ? 17 : 11));
  if (const Json* text = Find(node, "volume_text")) {
    // parts.capturedFromLinux has to be set before the drives are read, or a valid capture is
    // refused here.
    if (!parts.capturedFromLinux) Fault(Member(where, "volume_text"), "belongs to a machine captured from Linux");
    drive.volumeText = AsString(*text, Member(where, "volume_text"));
  }

  if (const Json* routes = Find(node, "routes")) {
    const std::string place = Member(where, "routes");
    // A "routes" list replaces the defaults instead of adding to them. ["sat"] leaves ataRoute
    // false and satRoute true, and an empty list turns both off. Clearing first also makes the
    // duplicate test below work, as a flag already true can then only come from an earlier
    // element.
    drive.ataRoute = drive.satRoute = false;
    for (std::size_t i = 0; i < RequireArray(*routes, place).size(); ++i) {
      const std::string& route = AsString((*routes)[i], Element(place, i));
      bool* flag = route == "ata" ? &drive.ataRoute : route == "sat" ? &drive.satRoute : nullptr;
      if (flag == nullptr) Fault(Element(place, i), "must be \"ata\" or \"sat\"");
      if (*flag) Fault(Element(place, i), "\"" + route + "\" is listed twice");
      *flag = true;
    }
  }
  if (const Json* scsi = Find(node, "scsi")) {
    const std::string place = Member(where, "scsi");
    CheckKeys(*scsi, place, {"port", "bus"});
    drive.scsi = ScsiAddress {static_cast<int>(RequiredInteger(*scsi, place, "port", 0, kMaxDeviceNumber)),
                              static_cast<int>(RequiredInteger(*scsi, place, "bus", 0, 255))};
  }
  if (const Json* faults = Find(node, "faults")) {
    drive.openFails = Boolean(*faults, Member(where, "faults"), "open", false);
    drive.busQueryFails = Boolean(*faults, Member(where, "faults"), "bus_query", false);
  }
  if (const Json* volumes = Find(node, "volumes")) {
    const std::string place = Member(where, "volumes");
    for (std::size_t i = 0; i < RequireArray(*volumes, place).size(); ++i) {
      // The volume refers to its drive by number, so drive.number must be read before this loop.
      parts.volumes.push_back({ReadLetter((*volumes)[i], Element(place, i)), VolumeKind::Disk, {drive.number}});
    }
  }
  if (nvme != nullptr) {
    const std::string place = Member(where, "nvme");
    if (const Json* faults = Find(node, "faults"))
      CheckKeys(*faults, Member(where, "faults"), {"open", "bus_query", "comment"});
    // A missing "driver" counts as "inbox".
    const std::string driver =
        Find(*nvme, "driver") == nullptr ? "inbox" : AsString((*nvme)["driver"], Member(place, "driver"));
    if (driver != "inbox" && driver != "rst") Fault(Member(place, "driver"), "must be \"inbox\" or \"rst\"");
    drive.nvmeBehindRst = driver == "rst";
    // This test needs the "scsi" section to have been read already, so that block must stay above.
    if (drive.nvmeBehindRst && !drive.scsi) Fault(place, "an NVMe drive behind RST needs its \"scsi\" address");
    drive.nvme = ReadNvmeController(*nvme, place);
  } else {
    drive.drive = ReadDevice(node, where, true);
  }
  parts.drives.emplace(drive.number, std::move(drive));
}

}  // namespace flox::platform::sim
