/*
 * Builds a simulated NVMe controller from its JSON description. ReadNvmeController checks the keys
 * and fills one NvmeControllerSetup, with ReadResetState adding what a reset will do and
 * ReadNvmeVendor supplying the maker's commands. The complete setup is moved into the
 * SimNvmeController, and the timings are set on the finished object. The slot count has to be read
 * before the active slot and the reset slot, because it is the upper bound of both. Bad input is
 * reported through Fault together with the path of the value.
 */
#include <algorithm>
#include <cctype>

#include "platform/sim/HexText.h"
#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"
#include "platform/sim/SimNvmeVendor.h"

namespace flox::platform::sim {
using namespace machine_fields;
namespace {

// Per core, a list of 32-bit words.
std::vector<std::vector<std::uint32_t>> WordsPerCore(const Json& object, const std::string& where,
                                                     std::string_view key) {
  // A missing key and an empty outer list both give an empty result. The position in the outer
  // list is the core's index, so leaving out a core shifts those after it. Each inner list is read
  // with a limit of 1023 words.
  std::vector<std::vector<std::uint32_t>> cores;
  const Json* list = Find(object, key);
  if (list == nullptr) return cores;
  const std::string at = Member(where, key);
  for (std::size_t i = 0; i < RequireArray(*list, at).size(); ++i)
    cores.push_back(WordList((*list)[i], Element(at, i), 1023));
  return cores;
}

// The maker's vendor commands of an NVMe controller (docs/simulated-machine.md, "vendor").
std::shared_ptr<SimNvmeVendor> ReadNvmeVendor(const Json& node, const std::string& where) {
  CheckKeys(node, where,
            {"family", "access13", "access14", "parameters", "internal_version", "value", "defects", "erase_counts",
             "log_pages", "vu_log_hex", "refuses_vendor_mode", "vu_log_refused_piece", "comment"});
  NvmeVendorSetup setup;
  if (const Json* family = Find(node, "family")) {
    const std::string& name = AsString(*family, Member(where, "family"));
    // "talvex" assigns nothing: it passes the last test and keeps the family that NvmeVendorSetup
    // starts with, the same as when the key is missing.
    if (name == "morvin") setup.family = NvmeVendorFamily::Morvin;
    else if (name == "quillon") setup.family = NvmeVendorFamily::Quillon;
    else if (name != "talvex") Fault(Member(where, "family"), "must be \"talvex\", \"morvin\" or \"quillon\"");
  }
  // The setup's own value serves as the fallback, so a missing key changes nothing. The upper
  // bound is the largest 32-bit value, so the cast loses no bits.
  setup.access13 = static_cast<std::uint32_t>(Integer(node, where, "access13", 0, 0xFFFFFFFFll, setup.access13));
  setup.access14 = static_cast<std::uint32_t>(Integer(node, where, "access14", 0, 0xFFFFFFFFll, setup.access14));
  if (const Json* parameters = Find(node, "parameters")) {
    const std::string at = Member(where, "parameters");
    RequireObject(*parameters, at);
    // Once "parameters" is present the table has its full 1024 words, zero where nothing is
    // listed. {"5": 7} gives 7 at index 5 and zero in the other 1023. Without the section the
    // vector is left as it was.
    setup.parameters.assign(1024, 0);
    for (const auto& [key, value] : parameters->items()) {
      // Checking for one to four digits first keeps std::stoul from throwing, since the largest
      // text it can then meet is 9999. The cast to unsigned char is needed because std::isdigit is
      // undefined for negative char values.
      const bool digits = !key.empty() && key.size() <= 4 && std::all_of(key.begin(), key.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
      // The order of the two tests matters: std::stoul runs only when the key is known to be
      // digits. "1023" passes and "1024" is refused. Leading zeros are accepted, so "5" and "005"
      // name the same word and the one visited last stays.
      if (!digits || std::stoul(key) >= 1024) Fault(Member(at, key), "must be a parameter index from 0 to 1023");
      setup.parameters[std::stoul(key)] =
          static_cast<std::uint32_t>(AsInteger(value, Member(at, key), 0, 0xFFFFFFFFll));
    }
  }
  setup.internalVersion = OptionalAnsiText(node, where, "internal_version", 8);
  setup.vuValue = static_cast<std::uint32_t>(Integer(node, where, "value", 0, 0xFFFFFFFFll, 0));
  setup.defects = WordsPerCore(node, where, "defects");
  setup.eraseCounts = WordsPerCore(node, where, "erase_counts");
  if (const Json* pages = Find(node, "log_pages")) {
    const std::string at = Member(where, "log_pages");
    RequireObject(*pages, at);
    for (const auto& [key, value] : pages->items()) {
      const auto page = ParseHex(key);
      // The key must decode to exactly one byte, which then becomes the index: "02" fills page 2.
      // The page's own content may be empty and may hold up to 4096 bytes.
      if (!page || page->size() != 1)
        Fault(Member(at, key), "must be named by its page number, two hexadecimal digits");
      setup.logPages[(*page)[0]] = HexBytes(value, Member(at, key), 0, 4096);
    }
  }
  // The limit of 1 << 24 allows 16777216 bytes. Without the key vuLog is not touched.
  if (const Json* hex = Find(node, "vu_log_hex")) setup.vuLog = HexBytes(*hex, Member(where, "vu_log_hex"), 0, 1 << 24);
  setup.refusesVendorMode = Boolean(node, where, "refuses_vendor_mode", false);
  setup.refusedVuLogPiece = Integer(node, where, "vu_log_refused_piece", -1, 1 << 24, -1);
  return std::make_shared<SimNvmeVendor>(std::move(setup));
}

// What the next reset does: the image a saved run's commit left for it, and whether that
// image fails at boot.
void ReadResetState(const Json& node, const std::string& where, NvmeControllerSetup& setup) {
  // Read before the early return, so it takes effect with or without an "after_reset" section.
  setup.revertsOnReset = Boolean(node, where, "reverts_on_restart", false);
  const Json* after = Find(node, "after_reset");
  if (after == nullptr) return;
  const std::string place = Member(where, "after_reset");
  RequireObject(*after, place);
  CheckKeys(*after, place, {"slot", "firmware", "comment"});
  // The bound is setup.slotCount, so the caller must have read "slots" already. With two slots,
  // slot 3 is refused.
  setup.resetSlot = static_cast<std::uint8_t>(RequiredInteger(*after, place, "slot", 1, setup.slotCount));
  // OptionalAnsiText is used for keys that may be absent, so this test is what makes "firmware"
  // mandatory inside "after_reset".
  if (Find(*after, "firmware") == nullptr) Fault(place, "\"firmware\" is missing");
  setup.resetFirmware = OptionalAnsiText(*after, place, "firmware", 8);
}

}  // namespace

// An NVMe controller: identity, firmware slots and download rules, APST, the SMART /
// Health log, and the status a command completes with instead of its work.
std::unique_ptr<SimNvmeController> ReadNvmeController(const Json& node, const std::string& where) {
  CheckKeys(node, where, {"driver",      "model",
                          "serial",      "firmware",
                          "sectors",     "slots",
                          "active_slot", "activate_without_reset",
                          "after_reset", "reverts_on_restart",
                          "granularity", "max_transfer",
                          "apst",        "apst_enabled",
                          "smart",       "faults",
                          "vendor",      "timings",
                          "journal",     "comment"});
  // A journal a saved machine carries tells of the run that saved it; loading leaves it.
  if (const Json* journal = Find(node, "journal")) RequireArray(*journal, Member(where, "journal"));
  NvmeControllerSetup setup;
  setup.model = OptionalAnsiText(node, where, "model", 40);
  setup.serial = OptionalAnsiText(node, where, "serial", 20);
  setup.firmware = OptionalAnsiText(node, where, "firmware", 8);
  setup.sectors = static_cast<std::uint64_t>(Integer(node, where, "sectors", 0, std::int64_t {1} << 48, 500118192));
  // NVMe allows one to seven firmware slots. The value also bounds "active_slot" on the next line
  // and "slot" in ReadResetState, so it must be read first: with the default of 2, an active slot
  // of 3 is refused.
  setup.slotCount = static_cast<std::uint8_t>(Integer(node, where, "slots", 1, 7, 2));
  setup.activeSlot = static_cast<std::uint8_t>(Integer(node, where, "active_slot", 1, setup.slotCount, 1));
  setup.activatesWithoutReset = Boolean(node, where, "activate_without_reset", true);
  ReadResetState(node, where, setup);
  setup.granularity = static_cast<std::uint32_t>(Integer(node, where, "granularity", 0, 1 << 20, 4096));
  setup.maxTransfer = static_cast<std::uint32_t>(Integer(node, where, "max_transfer", 512, 1 << 24, 131072));
  setup.apstSupported = Boolean(node, where, "apst", true);
  // Follows "apst" unless given: {"apst": false} alone turns both off. An explicit value is taken
  // as it stands and not checked against "apst".
  setup.apstEnabled = Boolean(node, where, "apst_enabled", setup.apstSupported);
  if (const Json* smart = Find(node, "smart")) {
    const std::string place = Member(where, "smart");
    CheckKeys(*smart, place,
              {"critical_warning", "temperature_kelvin", "available_spare", "spare_threshold", "percentage_used",
               "data_units_read", "data_units_written", "power_cycles", "power_on_hours", "unsafe_shutdowns",
               "media_errors", "comment"});
    // Without a "smart" section the defaults of NvmeSmart stand. With one, even an empty one, each
    // field is assigned, and missing keys take the fallbacks given here.
    NvmeSmart& out = setup.smart;
    // Up to 2^53 each whole number has an exact double, so a counter within this bound survives
    // JSON tools that keep numbers as doubles.
    constexpr std::int64_t kCounter = std::int64_t {1} << 53;
    out.criticalWarning = static_cast<std::uint8_t>(Integer(*smart, place, "critical_warning", 0, 255, 0));
    // The fallback of 308 kelvin is about 35 degrees Celsius.
    out.temperatureKelvin = static_cast<std::uint16_t>(Integer(*smart, place, "temperature_kelvin", 0, 65535, 308));
    out.availableSpare = static_cast<std::uint8_t>(Integer(*smart, place, "available_spare", 0, 100, 100));
    out.spareThreshold = static_cast<std::uint8_t>(Integer(*smart, place, "spare_threshold", 0, 100, 10));
    // Unlike the two spare figures, which stop at 100, this one may go to 255, because NVMe lets
    // the used percentage pass 100 on a drive worn beyond its rated life.
    out.percentageUsed = static_cast<std::uint8_t>(Integer(*smart, place, "percentage_used", 0, 255, 0));
    out.dataUnitsRead = static_cast<std::uint64_t>(Integer(*smart, place, "data_units_read", 0, kCounter, 0));
    out.dataUnitsWritten = static_cast<std::uint64_t>(Integer(*smart, place, "data_units_written", 0, kCounter, 0));
    out.powerCycles = static_cast<std::uint64_t>(Integer(*smart, place, "power_cycles", 0, kCounter, 0));
    out.powerOnHours = static_cast<std::uint64_t>(Integer(*smart, place, "power_on_hours", 0, kCounter, 0));
    out.unsafeShutdowns = static_cast<std::uint64_t>(Integer(*smart, place, "unsafe_shutdowns", 0, kCounter, 0));
    out.mediaErrors = static_cast<std::uint64_t>(Integer(*smart, place, "media_errors", 0, kCounter, 0));
  }
  if (const Json* faults = Find(node, "faults")) {
    const std::string place = Member(where, "faults");
    for (std::size_t i = 0; i < RequireArray(*faults, place).size(); ++i) {
      const std::string at = Element(place, i);
      CheckKeys((*faults)[i], at, {"opcode", "sct", "sc", "comment"});
      const auto opcode = static_cast<std::uint8_t>(RequiredInteger((*faults)[i], at, "opcode", 0, 255));
      // The ranges match the NVMe status field, three bits for the status code type and eight for
      // the status code.
      const auto sct = static_cast<std::uint8_t>(RequiredInteger((*faults)[i], at, "sct", 0, 7));
      const auto sc = static_cast<std::uint8_t>(RequiredInteger((*faults)[i], at, "sc", 0, 255));
      // Type 0 with code 0 means success in NVMe, so such an entry would not describe a failure.
      // Either one alone may be zero: type 0 with code 2 is accepted.
      if (sct == 0 && sc == 0) Fault(at, "a fault needs a status other than success");
      // Stored by opcode, so there is one status per opcode and a later entry for the same opcode
      // replaces the earlier one.
      setup.faults[opcode] = NvmeStatus(sct, sc);
    }
  }
  if (const Json* vendor = Find(node, "vendor")) setup.vendor = ReadNvmeVendor(*vendor, Member(where, "vendor"));
  // The setup is moved away here, so whatever belongs in it must be filled in above this line.
  auto controller = std::make_unique<SimNvmeController>(std::move(setup));
  controller->SetTimings(ReadTimings(node, where));
  return controller;
}

}  // namespace flox::platform::sim
