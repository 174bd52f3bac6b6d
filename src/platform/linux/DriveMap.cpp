/*
 * Turns the names under /sys/block into a numbered list of whole disks. Read filters the names by
 * family, gathers the attributes of the accepted ones into candidates, sorts these and only then
 * hands out numbers, so that a drive's number equals its index in the list. Kernel access goes
 * through the ISystemCalls passed in, which the map does not keep. An attribute that cannot be
 * read leaves an empty text, a zero or no address, and the disk stays in the list.
 */
#include "platform/linux/DriveMap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/linux/BusType.h"
#include "platform/linux/SysfsAttributes.h"

namespace flox::platform::linux_ {
namespace {

// The order of the enumerators is the first sort key of the drives, so moving one renumbers disks.
// It also puts every vd disk before every xvd disk, whatever the length of their names.
enum class Family { Scsi, Nvme, Virtio, Xen };

// Refusing the empty text keeps a bare "sd" from passing as a disk; a digit, as in "sda1", fails
// too.
bool AllLetters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "<prefix><digits>n<digits>" → the two numbers.
std::optional<std::pair<std::uint64_t, std::uint64_t>> NvmeNumbers(std::string_view name) {
  constexpr std::string_view kPrefix = "nvme";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  // With the prefix gone this finds the separator: "nvme2n1" has become "2n1" and yields 2 and 1.
  const std::size_t n = name.find('n');
  if (n == std::string_view::npos) return std::nullopt;
  const auto controller = ParseDecimal(name.substr(0, n));
  const auto nameSpace = ParseDecimal(name.substr(n + 1));
  if (!controller || !nameSpace) return std::nullopt;
  return std::make_pair(*controller, *nameSpace);
}

std::optional<Family> FamilyOf(std::string_view name) {
  if (name.substr(0, 2) == "sd" && AllLetters(name.substr(2))) return Family::Scsi;
  // nvme0c0n1 and the like are the hidden paths of a multipath namespace, not disks.
  if (NvmeNumbers(name)) return Family::Nvme;
  if (name.substr(0, 2) == "vd" && AllLetters(name.substr(2))) return Family::Virtio;
  if (name.substr(0, 3) == "xvd" && AllLetters(name.substr(3))) return Family::Xen;
  return std::nullopt;
}

std::string_view LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "2:0:1:0" → host 2, channel 0, target 1, lun 0.
std::optional<ScsiAddress> ParseScsiAddress(std::string_view text) {
  std::array<std::uint32_t, 4> parts {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last part has no colon to look for and takes all that is left; fewer than three colons
    // end in nullopt.
    const std::size_t colon = i + 1 < parts.size() ? text.find(':') : text.size();
    if (colon == std::string_view::npos) return std::nullopt;
    const auto value = ParseDecimal(text.substr(0, colon));
    // Refusing larger values keeps the cast below from wrapping one address into another.
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    parts[i] = static_cast<std::uint32_t>(*value);
    // On the last part colon + 1 lies past the end, and remove_prefix must not be given more than
    // the size.
    text.remove_prefix(std::min(colon + 1, text.size()));
  }
  return ScsiAddress {parts[0], parts[1], parts[2], parts[3]};
}

// The serial number as sysfs tells it: an attribute of its own (NVMe, virtio), or the
// Unit Serial Number VPD page the kernel keeps for SCSI disks (readable by root).
std::string ReadSerial(ISystemCalls& calls, const std::string& block) {
  for (const char* attribute : {"/device/serial", "/serial"}) {
    if (auto serial = ReadAttribute(calls, block + attribute); serial && !serial->empty()) {
      return *serial;
    }
  }
  const std::optional<std::string> page = calls.ReadFile(block + "/device/vpd_pg80");
  constexpr std::size_t kHeader = 4;  // device type, page code 0x80, length (big-endian)
  // The size check also keeps substr below from throwing, as its start may not lie past the end.
  if (!page || page->size() < kHeader || static_cast<std::uint8_t>((*page)[1]) != 0x80) return {};
  // Length bytes 0x00 0x14 give 20 characters; a length beyond the data is cut by substr to what
  // is there.
  const std::size_t length = (static_cast<std::uint8_t>((*page)[2]) << 8) | static_cast<std::uint8_t>((*page)[3]);
  return TrimAttribute(std::string_view(*page).substr(kHeader, length));
}

std::uint32_t ReadMaxTransferBytes(ISystemCalls& calls, const std::string& block) {
  // SG_IO refuses transfers above the hardware limit; the soft limit is only a fallback
  // for kernels that do not show the hardware one.
  for (const char* attribute : {"/queue/max_hw_sectors_kb", "/queue/max_sectors_kb"}) {
    if (const auto kib = ReadNumberAttribute(calls, block + attribute); kib && *kib > 0) {
      // 1280 KiB becomes 1310720 bytes; 4194304 KiB would be 2^32 and is held at 0xFFFFFFFF
      // instead of wrapping to 0, which means unknown.
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(*kib * 1024, 0xFFFFFFFFu));
    }
  }
  return 0;
}

// A queue limit; 0 when sysfs does not show it.
std::uint32_t ReadLimit(ISystemCalls& calls, const std::string& path) {
  const auto value = ReadNumberAttribute(calls, path);
  return value ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, 0xFFFFFFFFu)) : 0;
}

struct Candidate {
  Family family;
  // Stays all zero for virtio and Xen disks, which leaves their order to the name.
  std::array<std::uint64_t, 4> position;  // SCSI address, or NVMe controller and namespace
  DriveEntry entry;

  // Comparing the length before the text sorts vdz ahead of vdaa. Names in one directory are
  // unique, so no two keys are equal and the unstable std::sort still gives one fixed order.
  auto Key() const { return std::make_tuple(family, position, entry.kernelName.size(), entry.kernelName); }
};

Candidate ReadCandidate(ISystemCalls& calls, Family family, const std::string& name) {
  const std::string block = "/sys/block/" + name;
  Candidate candidate {family, {}, {}};
  DriveEntry& entry = candidate.entry;
  entry.kernelName = name;
  entry.deviceNode = "/dev/" + name;
  entry.model = ReadAttribute(calls, block + "/device/model").value_or("");
  entry.serial = ReadSerial(calls, block);
  entry.maxTransferBytes = ReadMaxTransferBytes(calls, block);
  entry.maxSegments = ReadLimit(calls, block + "/queue/max_segments");
  entry.maxSegmentBytes = ReadLimit(calls, block + "/queue/max_segment_size");

  std::string hostDriver;
  if (family == Family::Scsi) {
    // The link ends in the address, as in "../../../2:0:1:0", so its last component is what gets
    // parsed.
    const std::optional<std::string> device = calls.ReadLink(block + "/device");
    entry.scsiAddress = device ? ParseScsiAddress(LastComponent(*device)) : std::nullopt;
    if (entry.scsiAddress) {
      const ScsiAddress& a = *entry.scsiAddress;
      candidate.position = {a.host, a.channel, a.target, a.lun};
      hostDriver =
          ReadAttribute(calls, "/sys/class/scsi_host/host" + std::to_string(a.host) + "/proc_name").value_or("");
    } else {
      // Address parts fit in 32 bits, so this 64-bit maximum sorts behind every real address.
      candidate.position.fill(std::numeric_limits<std::uint64_t>::max());
    }
  } else if (family == Family::Nvme) {
    const auto numbers = NvmeNumbers(name);
    // Safe to dereference only because FamilyOf chose Nvme after parsing this same name.
    candidate.position = {numbers->first, numbers->second, 0, 0};
    entry.controllerNode = "/dev/nvme" + std::to_string(numbers->first);
  }
  // If the link cannot be read, the path is empty and an sd disk is judged by its host driver
  // alone, with plain SCSI as the last resort.
  entry.busType = BusTypeOf(name, calls.ReadLink(block).value_or(""), hostDriver);
  return candidate;
}

}  // namespace

DriveMap::DriveMap(std::vector<DriveEntry> drives) : drives_(std::move(drives)) {}

DriveMap DriveMap::Read(ISystemCalls& calls) {
  std::vector<Candidate> candidates;
  // A folder that cannot be listed gives an empty map, not an error.
  for (const std::string& name : calls.ListDirectory("/sys/block").value_or(std::vector<std::string> {})) {
    if (const std::optional<Family> family = FamilyOf(name)) {
      candidates.push_back(ReadCandidate(calls, *family, name));
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.Key() < b.Key(); });
  std::vector<DriveEntry> drives;
  for (Candidate& candidate : candidates) {
    candidate.entry.number = static_cast<int>(drives.size());
    drives.push_back(std::move(candidate.entry));
  }
  return DriveMap(std::move(drives));
}

// Compares the stored numbers because the public constructor accepts a list in any numbering. The
// pointer leads into drives_, so it must not be kept across an assignment to the map.
const DriveEntry* DriveMap::Find(int driveNumber) const {
  const auto found = std::find_if(drives_.begin(), drives_.end(),
                                  [driveNumber](const DriveEntry& d) { return d.number == driveNumber; });
  return found != drives_.end() ? &*found : nullptr;
}

}  // namespace flox::platform::linux_
