#include "platform/linux/BusType.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/wire/StorageQuery.h"

namespace flox::platform::linux_ {
namespace {

// SCSI host drivers of hardware RAID adapters: every disk they show is a RAID volume (or a
// disk the adapter passes through), as Windows reports it for their miniports.
constexpr std::array<std::string_view, 10> kRaidHostDrivers {
    "megaraid_sas", "megaraid", "aacraid", "hpsa", "smartpqi", "3w-9xxx", "3w-sas", "3w-xxxx", "arcmsr", "ips"};

// SCSI host drivers of hypervisors' virtual adapters.
constexpr std::array<std::string_view, 3> kVirtualHostDrivers {"virtio_scsi", "storvsc", "vmw_pvscsi"};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A name made of prefix and at least one digit, nothing else ("ata3", "usb1").
bool IsNumbered(std::string_view component, std::string_view prefix) {
  if (!StartsWith(component, prefix) || component.size() == prefix.size()) return false;
  return std::all_of(component.begin() + static_cast<std::ptrdiff_t>(prefix.size()), component.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// True when one '/'-separated component of path satisfies test.
template <typename Test>
bool AnyComponent(std::string_view path, Test test) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (test(path.substr(0, slash))) return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::uint32_t BusTypeOf(std::string_view kernelName, std::string_view devicePath, std::string_view hostDriver) {
  if (StartsWith(kernelName, "nvme")) return wire::bus::kNvme;
  if (StartsWith(kernelName, "vd") || StartsWith(kernelName, "xvd")) return wire::bus::kVirtual;
  // A USB bridge may itself translate to SATA; the drive still hangs on USB.
  if (AnyComponent(devicePath, [](std::string_view c) { return IsNumbered(c, "usb"); })) {
    return wire::bus::kUsb;
  }
  if (IsOneOf(hostDriver, kRaidHostDrivers)) return wire::bus::kRaid;
  // libata puts an "ata<N>" port between the controller and the SCSI host.
  if (AnyComponent(devicePath, [](std::string_view c) { return IsNumbered(c, "ata"); })) {
    return wire::bus::kSata;
  }
  if (AnyComponent(devicePath, [](std::string_view c) { return StartsWith(c, "end_device-"); })) {
    return wire::bus::kSas;
  }
  if (IsOneOf(hostDriver, kVirtualHostDrivers)) return wire::bus::kVirtual;
  return wire::bus::kScsi;
}

}  // namespace flox::platform::linux_
