// Writing a machine back: the file it was loaded from, with each drive's description
// changed only where the drive now differs from it (a new firmware revision, a rewritten
// PPID page), so that loading the result gives the drives as they are now.
#include <algorithm>

#include "platform/TextCodec.h"
#include "platform/sim/CommandJournal.h"
#include "platform/sim/HexText.h"
#include "platform/sim/IdentifyPage.h"
#include "platform/sim/MachineFile.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
namespace {

constexpr std::size_t kPpidFieldLength = 24;

// Replaces the first of oldKeys that the object holds by newKey with value, in its place,
// and drops the others; appends newKey when the object holds none of them.
void ReplaceKeys(Json& object, std::initializer_list<std::string_view> oldKeys, const std::string& newKey, Json value) {
  Json rebuilt = Json::object();
  bool placed = false;
  for (auto& item : object.items()) {
    if (std::find(oldKeys.begin(), oldKeys.end(), item.key()) == oldKeys.end()) {
      rebuilt[item.key()] = std::move(item.value());
    } else if (!placed) {
      rebuilt[newKey] = value;
      placed = true;
    }
  }
  if (!placed) rebuilt[newKey] = std::move(value);
  object = std::move(rebuilt);
}

std::string Utf8Text(const std::string& ansi) { return WideToUtf8(AnsiToWide(ansi)); }

void UpdateIdentity(Json& node, const std::string& where, const SimSataDrive& device) {
  if (ReadIdentify(node, where) == device.identify()) return;
  if (node.contains("identify") && node["identify"].contains("hex")) {
    node["identify"]["hex"] = FormatHex(device.identify());
    return;
  }
  // A new firmware revision, or a serial number or model changed through the vendor
  // commands, keeps the description's form.
  Json candidate = node;
  candidate["firmware"] = Utf8Text(device.firmwareRevision());
  if (candidate.contains("serial")) candidate["serial"] = Utf8Text(device.serial());
  if (candidate.contains("model")) candidate["model"] = Utf8Text(device.model());
  if (ReadIdentify(candidate, where) == device.identify()) {
    node = std::move(candidate);
    return;
  }
  // The description cannot say what the drive now reports (a patch covers the firmware
  // field, say): keep the whole page.
  ReplaceKeys(node, {"model", "serial", "firmware", "sectors", "form_factor", "identify"}, "identify",
              Json {{"hex", FormatHex(device.identify())}});
}

bool PrintableField(const SectorPage& page) {
  return std::all_of(page.begin(), page.begin() + kPpidFieldLength,
                     [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }) &&
         std::all_of(page.begin() + kPpidFieldLength, page.end(), [](std::uint8_t c) { return c == 0; });
}

// The PPID keeps the form it was given in while that form can hold it.
void UpdatePpid(Json& node, const std::string& where, const SimSataDrive& device) {
  const std::optional<SectorPage>& page = device.ppidPage();
  if (!page || ReadPpidPage(node, where) == page) return;
  const std::initializer_list<std::string_view> keys = {"ppid_text", "ppid_raw", "ppid_hex"};
  if (PrintableField(*page) && node.contains("ppid_text")) {
    std::string text(kPpidFieldLength, ' ');
    for (std::size_t i = 0; i < kPpidFieldLength; ++i) text[i] = static_cast<char>((*page)[i ^ 1]);
    ReplaceKeys(node, keys, "ppid_text", text);
  } else if (PrintableField(*page) && node.contains("ppid_raw")) {
    ReplaceKeys(node, keys, "ppid_raw", std::string(page->begin(), page->begin() + kPpidFieldLength));
  } else {
    const auto last = std::find_if(page->rbegin(), page->rend(), [](std::uint8_t c) { return c != 0; });
    const auto length = static_cast<std::size_t>(page->rend() - last);
    ReplaceKeys(node, keys, "ppid_hex", FormatHex(std::span(page->data(), length)));
  }
}

// The layout of the bundled machines: an object or array of plain values stays on one
// line while that line is short, everything else opens one line per member.
constexpr std::size_t kLineWidth = 100;

std::string OneLine(const Json& value) {
  std::string text(value.is_object() ? "{" : "[");
  bool first = true;
  for (const auto& item : value.items()) {
    if (!first) text += ", ";
    first = false;
    if (value.is_object()) text += Json(item.key()).dump() + ": ";
    text += item.value().dump();
  }
  return text + (value.is_object() ? "}" : "]");
}

void WriteValue(const Json& value, std::size_t depth, std::string& out) {
  if (!value.is_structured()) {
    out += value.dump();
    return;
  }
  const bool plain = std::none_of(value.begin(), value.end(), [](const Json& v) { return v.is_structured(); });
  if (plain) {
    const std::string line = OneLine(value);
    if (line.size() <= kLineWidth) {
      out += line;
      return;
    }
  }
  const std::string indent(2 * (depth + 1), ' ');
  out += value.is_object() ? "{\n" : "[\n";
  bool first = true;
  for (const auto& item : value.items()) {
    if (!first) out += ",\n";
    first = false;
    out += indent;
    if (value.is_object()) {
      out += Json(item.key()).dump();
      out += ": ";
    }
    WriteValue(item.value(), depth + 1, out);
  }
  out += '\n';
  out.append(2 * depth, ' ');
  out += value.is_object() ? '}' : ']';
}

// An event that happened once is spent: the power came back, the process went on.
void DropSpentEvents(Json& node, const SimSataDrive& device) {
  if (!node.contains("faults")) return;
  Json& faults = node["faults"];
  if (device.powerEvents().powerLossHappened()) faults.erase("power_loss_at_segment");
  if (device.powerEvents().processStopHappened()) faults.erase("stop_process_at_segment");
  if (faults.empty()) node.erase("faults");
}

// Erase counts written through the vendor commands (a restored backup) stay with the drive.
void UpdateEraseCounts(Json& node, const SimSataDrive& device) {
  if (!device.vendor().eraseCountsChanged()) return;
  if (!node.contains("vendor")) node["vendor"] = Json::object();
  node["vendor"]["erase_counts"] = device.vendor().settings().eraseCounts;
}

// A restart counts power cycles in the SMART raw values; each stays in the form it was
// given in (an attribute's "raw", or the recorded page).
void UpdateSmart(Json& node, const std::string& where, const SimSataDrive& device) {
  const SmartSettings loaded = ReadSmart(node, where);
  const SmartSettings& now = device.smart();
  if (now.dataPage) {
    if (loaded.dataPage != now.dataPage) node["smart"]["data_hex"] = FormatHex(*now.dataPage);
    return;
  }
  for (std::size_t i = 0; i < now.attributes.size() && i < loaded.attributes.size(); ++i) {
    if (now.attributes[i].raw != loaded.attributes[i].raw)
      node["smart"]["attributes"][i]["raw"] = now.attributes[i].raw;
  }
}

// An image taken and waiting for the restart stays waiting in the saved machine.
void UpdatePending(Json& node, const SimSataDrive& device) {
  if (const std::optional<std::string> pending = device.pendingFirmware()) {
    node["pending_firmware"] = Utf8Text(*pending);
  } else {
    node.erase("pending_firmware");
  }
}

template <typename Trace>
void UpdateJournal(Json& node, const Trace& trace, bool withJournal) {
  if (withJournal) {
    node["journal"] = JournalJson(trace);
  } else {
    node.erase("journal");
  }
}

void UpdateDevice(Json& node, const std::string& where, const SimSataDrive& device, bool withJournal) {
  UpdateIdentity(node, where, device);
  UpdatePpid(node, where, device);
  UpdateEraseCounts(node, device);
  UpdateSmart(node, where, device);
  UpdatePending(node, device);
  DropSpentEvents(node, device);
  UpdateJournal(node, device.trace(), withJournal);
}

// The image a commit left for the next reset, and the power cycles a restart counted.
void UpdateResetState(Json& nvme, const SimNvmeController& controller) {
  if (const auto after = controller.imageAfterReset()) {
    nvme["after_reset"] = Json {{"slot", after->slot}, {"firmware", Utf8Text(after->revision)}};
  } else {
    nvme.erase("after_reset");
  }
  const std::uint64_t cycles = controller.powerCycles();
  const Json* smart = nvme.contains("smart") ? &nvme["smart"] : nullptr;
  const std::uint64_t loaded = smart != nullptr ? smart->value("power_cycles", std::uint64_t {0}) : 0;
  if (cycles != loaded) nvme["smart"]["power_cycles"] = cycles;
}

// The running firmware and its slot, and APST, where they changed; the other slots' images are not
// kept, save the one that starts at the next reset.
void UpdateController(Json& nvme, const SimNvmeController& controller, bool withJournal) {
  const NvmeControllerSetup& loaded = controller.setup();
  const std::string running = controller.firmwareRevision();
  if ((running != loaded.firmware || nvme.contains("firmware")) &&
      nvme.value("firmware", std::string()) != Utf8Text(running)) {
    nvme["firmware"] = Utf8Text(running);
  }
  if (nvme.value("active_slot", 1) != controller.activeSlot()) nvme["active_slot"] = controller.activeSlot();
  // APST switched by Set Features stays switched for the next run.
  const bool apstEnabled = controller.setup().apstEnabled;
  if (nvme.value("apst_enabled", nvme.value("apst", true)) != apstEnabled) nvme["apst_enabled"] = apstEnabled;
  UpdateResetState(nvme, controller);
  UpdateJournal(nvme, controller.trace(), withJournal);
}

const SimNvmeController* NvmeMember(const SimCsmiPort& port, const SasAddress& address) {
  for (const CsmiMember& member : port.members()) {
    if (member.nvme && member.sasAddress == address) return member.nvme.get();
  }
  return nullptr;
}

}  // namespace

std::string WriteMachine(std::string_view source, const SimMachine& machine, bool withJournal) {
  Json root = ParseMachineText(source);
  if (root.contains("drives")) {
    Json& drives = root["drives"];
    for (std::size_t i = 0; i < drives.size(); ++i) {
      const SimPhysicalDrive* drive = machine.FindDrive(drives[i]["number"].get<int>());
      if (drive->nvme) {
        UpdateController(drives[i]["nvme"], *drive->nvme, withJournal);
        continue;
      }
      UpdateDevice(drives[i], "drives[" + std::to_string(i) + "]", *drive->drive, withJournal);
    }
  }
  if (root.contains("scsi_ports")) {
    Json& ports = root["scsi_ports"];
    for (std::size_t p = 0; p < ports.size(); ++p) {
      const SimCsmiPort* port = machine.FindPort(ports[p]["port"].get<int>());
      const std::string portWhere = "scsi_ports[" + std::to_string(p) + "]";
      // The members of the port's one set, or of each of its sets.
      const auto updateMembers = [port, withJournal](Json& set, const std::string& where) {
        if (!set.contains("drives")) return;
        Json& members = set["drives"];
        for (std::size_t d = 0; d < members.size(); ++d) {
          const std::string at = where + ".drives[" + std::to_string(d) + "]";
          const SasAddress address = ReadSasAddress(members[d], at);
          if (const SimSataDrive* drive = port->FindMember(address)) {
            UpdateDevice(members[d], at, *drive, withJournal);
          } else if (const SimNvmeController* nvme = NvmeMember(*port, address)) {
            UpdateController(members[d]["nvme"], *nvme, withJournal);
          }
        }
      };
      updateMembers(ports[p], portWhere);
      if (ports[p].contains("sets")) {
        Json& sets = ports[p]["sets"];
        for (std::size_t s = 0; s < sets.size(); ++s)
          updateMembers(sets[s], portWhere + ".sets[" + std::to_string(s) + "]");
      }
    }
  }
  std::string text;
  WriteValue(root, 0, text);
  return text + "\n";
}

}  // namespace flox::platform::sim
