// scsi_ports[]: CSMI ports, their RAID sets and member drives.
#include "platform/DevicePath.h"
#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"
#include "platform/sim/SimCsmiPort.h"

namespace flox::platform::sim {
using namespace machine_fields;
namespace {

constexpr std::size_t kMaxPortMembers = 32;
constexpr std::size_t kMaxPortSets = 32;

// The member drives of one RAID set, appended to the port's members with their set index.
void ReadMembers(const Json& node, const std::string& where, std::size_t set, std::vector<CsmiMember>& members) {
  // A missing "drives" key adds no members and is not an error.
  const Json* drives = Find(node, "drives");
  if (drives == nullptr) return;
  const std::string place = Member(where, "drives");
  if (RequireArray(*drives, place).size() > kMaxPortMembers) {
    Fault(place, "holds more than " + std::to_string(kMaxPortMembers) + " drives");
  }
  for (std::size_t i = 0; i < drives->size(); ++i) {
    const Json& member = (*drives)[i];
    const std::string at = Element(place, i);
    CsmiMember entry;
    if (const Json* nvme = Find(member, "nvme")) {
      // An NVMe member behind the RST driver of the port: path number from its SAS address.
      CheckKeys(member, at, {"sas_address", "comment", "nvme"});
      // A member carries either a SATA device or an NVMe controller, and the other pointer stays
      // null. Here the second value is null, in the branch below the last one.
      entry = CsmiMember {ReadSasAddress(member, at), nullptr, set, ReadNvmeController(*nvme, Member(at, "nvme"))};
    } else {
      CheckKeys(member, at,
                {"sas_address", "comment", "model", "serial", "firmware", "sectors", "form_factor", "identify", "smart",
                 "ppid_text", "ppid_raw", "ppid_hex", "pending_firmware", "faults", "vendor", "timings", "journal"});
      entry = CsmiMember {ReadSasAddress(member, at), ReadDevice(member, at, false), set, nullptr};
    }
    // The list already holds the members of the sets read before this one, so an address must be
    // unique on the whole port and not just within its set. The later of two equal entries is the
    // one reported.
    for (const CsmiMember& earlier : members) {
      if (earlier.sasAddress == entry.sasAddress) Fault(Member(at, "sas_address"), "is listed twice on this port");
    }
    members.push_back(std::move(entry));
  }
}

// The fallback of 0 lies outside the accepted range of 1 to 65535, so a result of 0 can only mean
// that the key is missing.
std::uint32_t SystemError(const Json& object, const std::string& where, std::string_view key) {
  return static_cast<std::uint32_t>(Integer(object, where, key, 1, 0xFFFF, 0));
}

}  // namespace

// Reads one port in either of two forms, a "sets" list or the short form with "drives" and
// "raid_type" on the port itself. Both end in the same two lists, sets and members, where each
// member names its set by index. The finished port is stored under its number, which must be new.
void ReadPort(const Json& node, const std::string& where, MachineParts& parts) {
  CheckKeys(node, where, {"port", "csmi", "raid_type", "drives", "sets", "faults", "comment"});
  const int number = static_cast<int>(RequiredInteger(node, where, "port", 0, kMaxDeviceNumber));
  if (parts.ports.count(number) != 0) {
    Fault(Member(where, "port"), "port " + std::to_string(number) + " is listed twice");
  }
  const bool csmi = Boolean(node, where, "csmi", true);
  CsmiPortFaults faults;
  if (const Json* portFaults = Find(node, "faults")) {
    const std::string place = Member(where, "faults");
    CheckKeys(*portFaults, place, {"open", "raid_info_error", "comment"});
    faults.openFails = Boolean(*portFaults, place, "open", false);
    faults.raidInfoError = SystemError(*portFaults, place, "raid_info_error");
  }

  std::vector<RaidSetDescription> sets;
  std::vector<CsmiMember> members;
  if (const Json* list = Find(node, "sets")) {
    const std::string place = Member(where, "sets");
    // The sets carry their own drives and RAID type, so the same keys on the port would be a
    // second, competing description.
    if (Find(node, "drives") != nullptr || Find(node, "raid_type") != nullptr) {
      Fault(place, "stands beside \"drives\" or \"raid_type\"; give the sets only");
    }
    if (RequireArray(*list, place).size() > kMaxPortSets) {
      Fault(place, "holds more than " + std::to_string(kMaxPortSets) + " sets");
    }
    for (std::size_t s = 0; s < list->size(); ++s) {
      const Json& entry = (*list)[s];
      const std::string at = Element(place, s);
      CheckKeys(entry, at, {"raid_type", "drives", "faults", "comment"});
      RaidSetDescription set;
      set.raidType = static_cast<std::uint8_t>(Integer(entry, at, "raid_type", 0, 255, 0));
      if (const Json* setFaults = Find(entry, "faults")) {
        const std::string faultPlace = Member(at, "faults");
        CheckKeys(*setFaults, faultPlace, {"raid_config_error", "drive_count", "comment"});
        set.raidConfigError = SystemError(*setFaults, faultPlace, "raid_config_error");
        // The count is stored only if the key is present, which keeps an explicit 0 distinct from
        // no override at all.
        if (Find(*setFaults, "drive_count") != nullptr) {
          set.reportedDriveCount = static_cast<std::uint8_t>(Integer(*setFaults, faultPlace, "drive_count", 0, 255, 0));
        }
      }
      // Each entry is pushed, even one without drives, so that a set's position in this list stays
      // equal to the index s handed to its members.
      sets.push_back(set);
      ReadMembers(entry, at, s, members);
    }
  } else {
    // The short form: one set of the listed drives, or none without drives.
    RaidSetDescription set;
    set.raidType = static_cast<std::uint8_t>(Integer(node, where, "raid_type", 0, 255, 0));
    ReadMembers(node, where, 0, members);
    // The members were read with set index 0, which is where this set lands. If no drives are
    // listed the set is dropped, along with any "raid_type" given.
    if (!members.empty()) sets.push_back(set);
  }
  parts.ports.emplace(number, std::make_unique<SimCsmiPort>(number, csmi, std::move(sets), std::move(members), faults));
}

// Sixteen hexadecimal digits, most significant byte first.
SasAddress ReadSasAddress(const Json& member, const std::string& where) {
  const Json* node = Find(member, "sas_address");
  if (node == nullptr) Fault(where, "\"sas_address\" is missing");
  const std::string place = Member(where, "sas_address");
  // Minimum and maximum are both 8 bytes, so the copy below fills the address exactly.
  // "5000000000000001" puts 0x50 in the first byte and 0x01 in the last.
  const std::vector<std::uint8_t> bytes = HexBytes(*node, place, 8, 8);
  SasAddress address {};
  std::copy(bytes.begin(), bytes.end(), address.begin());
  return address;
}

}  // namespace flox::platform::sim
