// Reading a machine file: every field is checked for type and range, and the first fault
// ends the reading with a message that names its place, such as
// "drives[2].identify.patches[0].offset: must be an integer from 0 to 511".
#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/TextCodec.h"
#include "platform/DevicePath.h"
#include "platform/sim/HexText.h"
#include "platform/sim/IdentifyPage.h"
#include "platform/sim/MachineFile.h"
#include "platform/sim/SimNvmeVendor.h"

namespace flox::platform::sim {
namespace {

constexpr std::size_t kPpidFieldLength = 24;
constexpr std::size_t kMaxPortMembers = 32;
constexpr std::size_t kMaxPortSets = 32;
constexpr std::int64_t kMaxSegment = 1 << 16;
// Far deeper than any machine description goes (eight levels), and shallow enough that no
// step of loading or saving can run out of stack on a file built to be deep.
constexpr int kMaxNesting = 64;

[[noreturn]] void Fault(const std::string& where, const std::string& what) {
  throw MachineFileError{where.empty() ? what : where + ": " + what};
}

std::string Member(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string Element(const std::string& where, std::size_t index) {
  return where + "[" + std::to_string(index) + "]";
}

const Json* Find(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void RequireObject(const Json& node, const std::string& where) {
  if (!node.is_object()) Fault(where, "must be an object");
}

// Every object that may carry a comment also gets it checked here: a comment is a text.
void CheckKeys(const Json& object, const std::string& where, std::initializer_list<std::string_view> allowed) {
  RequireObject(object, where);
  for (const auto& item : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
      Fault(Member(where, item.key()), "unknown key");
    }
    if (item.key() == "comment" && !item.value().is_string()) Fault(Member(where, "comment"), "must be a text");
  }
}

const Json& RequireArray(const Json& node, const std::string& where) {
  if (!node.is_array()) Fault(where, "must be an array");
  return node;
}

std::int64_t AsInteger(const Json& node, const std::string& where, std::int64_t min, std::int64_t max) {
  const std::string range = "must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (!node.is_number_integer()) Fault(where, range);
  if (node.is_number_unsigned() && node.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) Fault(where, range);
  const std::int64_t value = node.get<std::int64_t>();
  if (value < min || value > max) Fault(where, range);
  return value;
}

std::int64_t Integer(const Json& object, const std::string& where, std::string_view key, std::int64_t min,
                     std::int64_t max, std::int64_t fallback) {
  const Json* node = Find(object, key);
  return node == nullptr ? fallback : AsInteger(*node, Member(where, key), min, max);
}

std::int64_t RequiredInteger(const Json& object, const std::string& where, std::string_view key, std::int64_t min,
                             std::int64_t max) {
  const Json* node = Find(object, key);
  if (node == nullptr) Fault(where, "\"" + std::string(key) + "\" is missing");
  return AsInteger(*node, Member(where, key), min, max);
}

bool Boolean(const Json& object, const std::string& where, std::string_view key, bool fallback) {
  const Json* node = Find(object, key);
  if (node == nullptr) return fallback;
  if (!node->is_boolean()) Fault(Member(where, key), "must be true or false");
  return node->get<bool>();
}

const std::string& AsString(const Json& node, const std::string& where) {
  if (!node.is_string()) Fault(where, "must be a text");
  return node.get_ref<const std::string&>();
}

// A text of the system code page (ISO-8859-1), as drives carry it.
std::string AnsiText(const Json& node, const std::string& where, std::size_t maxLength) {
  const std::wstring wide = Utf8ToWide(AsString(node, where));
  if (std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c > 0xFF; })) {
    Fault(where, "has a character outside ISO-8859-1");
  }
  if (wide.size() > maxLength) Fault(where, "is longer than " + std::to_string(maxLength) + " characters");
  return WideToAnsi(wide);
}

std::string OptionalAnsiText(const Json& object, const std::string& where, std::string_view key,
                             std::size_t maxLength) {
  const Json* node = Find(object, key);
  return node == nullptr ? std::string() : AnsiText(*node, Member(where, key), maxLength);
}

std::vector<std::uint8_t> HexBytes(const Json& node, const std::string& where, std::size_t minLength,
                                   std::size_t maxLength) {
  const auto bytes = ParseHex(AsString(node, where));
  if (!bytes) Fault(where, "must be hexadecimal digits, two a byte");
  if (bytes->size() < minLength || bytes->size() > maxLength) {
    Fault(where, minLength == maxLength ? "must hold exactly " + std::to_string(maxLength) + " bytes"
                                        : "must hold " + std::to_string(minLength) + " to " +
                                              std::to_string(maxLength) + " bytes");
  }
  return *bytes;
}

// "0xEC", or "0xB0:0xD1" for one subcommand (features) of a command.
CommandMatch ReadCommandMatch(const Json& node, const std::string& where) {
  const std::string& text = AsString(node, where);
  const auto byte = [&](std::string_view part) -> std::uint8_t {
    if (part.size() < 3 || part.size() > 4 || part[0] != '0' || (part[1] != 'x' && part[1] != 'X')) {
      Fault(where, "must read like \"0xEC\" or \"0xB0:0xD1\"");
    }
    const auto value = ParseHex(part.size() == 3 ? "0" + std::string(part.substr(2)) : std::string(part.substr(2)));
    if (!value || value->size() != 1 || part.find(' ') != std::string_view::npos) {
      Fault(where, "must read like \"0xEC\" or \"0xB0:0xD1\"");
    }
    return (*value)[0];
  };
  CommandMatch match;
  const std::size_t colon = text.find(':');
  match.command = byte(std::string_view(text).substr(0, colon));
  if (colon != std::string::npos) match.features = byte(std::string_view(text).substr(colon + 1));
  return match;
}

std::vector<CommandMatch> CommandList(const Json& object, const std::string& where, std::string_view key) {
  std::vector<CommandMatch> matches;
  const Json* node = Find(object, key);
  if (node == nullptr) return matches;
  const std::string place = Member(where, key);
  for (std::size_t i = 0; i < RequireArray(*node, place).size(); ++i) {
    matches.push_back(ReadCommandMatch((*node)[i], Element(place, i)));
  }
  return matches;
}

DriveIdentity ReadIdentity(const Json& drive, const std::string& where) {
  DriveIdentity identity;
  identity.model = OptionalAnsiText(drive, where, "model", kIdentifyModelLength);
  identity.serial = OptionalAnsiText(drive, where, "serial", kIdentifySerialLength);
  identity.firmware = OptionalAnsiText(drive, where, "firmware", kIdentifyFirmwareLength);
  identity.sectors = static_cast<std::uint64_t>(
      Integer(drive, where, "sectors", 0, static_cast<std::int64_t>(kMaxLba48), 0));
  identity.formFactor = static_cast<std::uint16_t>(Integer(drive, where, "form_factor", 0, 15, 0));
  return identity;
}

SmartSettings ReadSmart(const Json& drive, const std::string& where) {
  SmartSettings smart;
  const Json* node = Find(drive, "smart");
  if (node == nullptr) return smart;
  const std::string place = Member(where, "smart");
  CheckKeys(*node, place, {"revision", "attributes", "data_hex", "thresholds_hex", "comment"});
  const Json* dataHex = Find(*node, "data_hex");
  const Json* thresholdsHex = Find(*node, "thresholds_hex");
  if (dataHex != nullptr || thresholdsHex != nullptr) {
    if (dataHex == nullptr || thresholdsHex == nullptr) Fault(place, "needs both \"data_hex\" and \"thresholds_hex\"");
    for (const char* key : {"revision", "attributes"}) {
      if (Find(*node, key) != nullptr) Fault(Member(place, key), "cannot stand beside the recorded pages");
    }
    smart.dataPage.emplace();
    smart.thresholdsPage.emplace();
    const std::vector<std::uint8_t> data = HexBytes(*dataHex, Member(place, "data_hex"), 512, 512);
    const std::vector<std::uint8_t> limits = HexBytes(*thresholdsHex, Member(place, "thresholds_hex"), 512, 512);
    std::copy(data.begin(), data.end(), smart.dataPage->begin());
    std::copy(limits.begin(), limits.end(), smart.thresholdsPage->begin());
    return smart;
  }
  smart.revision = static_cast<std::uint16_t>(Integer(*node, place, "revision", 0, 0xFFFF, 1));
  const Json* attributes = Find(*node, "attributes");
  if (attributes == nullptr) return smart;
  const std::string list = Member(place, "attributes");
  if (RequireArray(*attributes, list).size() > kSmartPositions) {
    Fault(list, "holds more than " + std::to_string(kSmartPositions) + " attributes");
  }
  for (std::size_t i = 0; i < attributes->size(); ++i) {
    const Json& entry = (*attributes)[i];
    const std::string at = Element(list, i);
    CheckKeys(entry, at, {"id", "flags", "current", "worst", "raw", "threshold", "comment"});
    SmartAttribute attribute;
    attribute.id = static_cast<std::uint8_t>(RequiredInteger(entry, at, "id", 0, 255));
    attribute.flags = static_cast<std::uint16_t>(Integer(entry, at, "flags", 0, 0xFFFF, 0));
    attribute.current = static_cast<std::uint8_t>(Integer(entry, at, "current", 0, 255, 100));
    attribute.worst = static_cast<std::uint8_t>(Integer(entry, at, "worst", 0, 255, attribute.current));
    attribute.raw = static_cast<std::uint64_t>(
        Integer(entry, at, "raw", 0, static_cast<std::int64_t>(kMaxSmartRaw), 0));
    attribute.threshold = static_cast<std::uint8_t>(Integer(entry, at, "threshold", 0, 255, 0));
    smart.attributes.push_back(attribute);
  }
  return smart;
}

DriveFaults ReadDeviceFaults(const Json& faults, const std::string& where) {
  DriveFaults result;
  result.abort = CommandList(faults, where, "abort");
  result.timeout = CommandList(faults, where, "timeout");
  result.downloadFailAtSegment =
      static_cast<int>(Integer(faults, where, "download_fail_at_segment", 0, kMaxSegment, 0));
  result.powerLossAtSegment = static_cast<int>(Integer(faults, where, "power_loss_at_segment", 0, kMaxSegment, 0));
  result.stopProcessAtSegment =
      static_cast<int>(Integer(faults, where, "stop_process_at_segment", 0, kMaxSegment, 0));
  result.activationDeferred = Boolean(faults, where, "activation_deferred", false);
  return result;
}

std::vector<std::uint32_t> WordList(const Json& node, const std::string& where, std::size_t maxCount) {
  if (RequireArray(node, where).size() > maxCount) Fault(where, "holds more than " + std::to_string(maxCount) + " values");
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i < node.size(); ++i) {
    words.push_back(static_cast<std::uint32_t>(AsInteger(node[i], Element(where, i), 0, 0xFFFFFFFFll)));
  }
  return words;
}

std::vector<std::vector<std::uint32_t>> LogEntries(const Json& object, const std::string& where, std::string_view key,
                                                   std::size_t entryWords) {
  std::vector<std::vector<std::uint32_t>> entries;
  if (const Json* node = Find(object, key)) {
    const std::string place = Member(where, key);
    for (std::size_t i = 0; i < RequireArray(*node, place).size(); ++i) {
      entries.push_back(WordList((*node)[i], Element(place, i), entryWords));
    }
  }
  return entries;
}

// The maker's vendor command set (docs/simulated-machine.md, "vendor"); a drive without
// the section answers with DefaultVendorSettings.
VendorSettings ReadVendor(const Json& drive, const std::string& where) {
  VendorSettings vendor = DefaultVendorSettings();
  const Json* node = Find(drive, "vendor");
  if (node == nullptr) return vendor;
  const std::string place = Member(where, "vendor");
  CheckKeys(*node, place,
            {"comment", "enable_code", "mode_key", "internal_version", "customer_code", "security_password",
             "nand_parameters", "defects", "program_erase_log", "read_error_log", "erase_counts", "smart_record_hex",
             "uart_pages", "vth_steps", "abort", "timeout"});
  vendor.described = true;
  vendor.enableCode = static_cast<std::uint32_t>(Integer(*node, place, "enable_code", 0, 0xFFFF, vendor.enableCode));
  vendor.modeKey = static_cast<std::uint32_t>(Integer(*node, place, "mode_key", 0, 0xFFFF, vendor.modeKey));
  vendor.internalVersion = OptionalAnsiText(*node, place, "internal_version", wire::kVendorPageSize - 1);
  vendor.customerCode = static_cast<std::uint32_t>(Integer(*node, place, "customer_code", 0, 0xFFFFFFFFll, 1));
  vendor.securityPassword = OptionalAnsiText(*node, place, "security_password", 32);
  if (const Json* list = Find(*node, "nand_parameters")) {
    const std::vector<std::uint32_t> values = WordList(*list, Member(place, "nand_parameters"), wire::kNandParameterCount);
    vendor.nandParameters.fill(0);
    std::copy(values.begin(), values.end(), vendor.nandParameters.begin());
  }
  if (const Json* list = Find(*node, "defects")) {
    const std::string at = Member(place, "defects");
    for (std::size_t i = 0; i < RequireArray(*list, at).size(); ++i) {
      const std::string entry = Element(at, i);
      CheckKeys((*list)[i], entry, {"type", "channel", "die", "block", "comment"});
      vendor.defects.push_back({static_cast<std::uint32_t>(RequiredInteger((*list)[i], entry, "type", 0, 0xFFFFFFFFll)),
                                static_cast<std::uint8_t>(RequiredInteger((*list)[i], entry, "channel", 0, 255)),
                                static_cast<std::uint8_t>(RequiredInteger((*list)[i], entry, "die", 0, 255)),
                                static_cast<std::uint16_t>(RequiredInteger((*list)[i], entry, "block", 0, 0xFFFF))});
    }
  }
  vendor.programEraseLog = LogEntries(*node, place, "program_erase_log", wire::kProgramEraseLogEntryWords);
  vendor.readErrorLog = LogEntries(*node, place, "read_error_log", wire::kReadErrorLogEntryWords);
  if (const Json* list = Find(*node, "erase_counts")) {
    vendor.eraseCounts = WordList(*list, Member(place, "erase_counts"), wire::kVendorListMaxWords);
  }
  if (const Json* hex = Find(*node, "smart_record_hex")) {
    vendor.smartRecord = HexBytes(*hex, Member(place, "smart_record_hex"), 0, wire::kVarnexSmartRecordSize);
  }
  if (const Json* pages = Find(*node, "uart_pages")) {
    const std::string at = Member(place, "uart_pages");
    for (std::size_t i = 0; i < RequireArray(*pages, at).size(); ++i) {
      vendor.uartPages.push_back(AnsiText((*pages)[i], Element(at, i), wire::kUartPageSize));
    }
  }
  vendor.vthSteps = static_cast<std::uint32_t>(Integer(*node, place, "vth_steps", 0, 255, vendor.vthSteps));
  if (const Json* codes = Find(*node, "abort")) vendor.abort = WordList(*codes, Member(place, "abort"), 64);
  if (const Json* codes = Find(*node, "timeout")) vendor.timeout = WordList(*codes, Member(place, "timeout"), 64);
  return vendor;
}

// "timings": how long the device takes over each kind of command, in milliseconds.
DeviceTimings ReadTimings(const Json& device, const std::string& where) {
  DeviceTimings timings;
  const Json* node = Find(device, "timings");
  if (node == nullptr) return timings;
  const std::string place = Member(where, "timings");
  CheckKeys(*node, place,
            {"identify_ms", "smart_ms", "segment_ms", "activation_ms", "standby_ms", "log_read_ms", "log_write_ms",
             "comment"});
  constexpr auto kMax = static_cast<std::int64_t>(kMaxDeviceLatencyMs);
  const auto figure = [&](std::string_view key) {
    return static_cast<std::uint64_t>(Integer(*node, place, key, 0, kMax, 0));
  };
  timings.identifyMs = figure("identify_ms");
  timings.smartMs = figure("smart_ms");
  timings.segmentMs = figure("segment_ms");
  timings.activationMs = figure("activation_ms");
  timings.standbyMs = figure("standby_ms");
  timings.logReadMs = figure("log_read_ms");
  timings.logWriteMs = figure("log_write_ms");
  return timings;
}

// The device part of a drive description: identity, SMART, PPID, vendor commands,
// command faults and latencies.
std::unique_ptr<SimSataDrive> ReadDevice(const Json& drive, const std::string& where, bool physical) {
  DriveFaults faults;
  if (const Json* node = Find(drive, "faults")) {
    const std::string place = Member(where, "faults");
    if (physical) {
      CheckKeys(*node, place, {"open", "bus_query", "abort", "timeout", "download_fail_at_segment",
                               "power_loss_at_segment", "stop_process_at_segment", "activation_deferred",
                               "comment"});
    } else {
      CheckKeys(*node, place, {"abort", "timeout", "download_fail_at_segment", "power_loss_at_segment",
                               "stop_process_at_segment", "activation_deferred", "comment"});
    }
    faults = ReadDeviceFaults(*node, place);
  }
  // A journal a saved machine carries tells of the run that saved it; loading leaves it.
  if (const Json* journal = Find(drive, "journal")) RequireArray(*journal, Member(where, "journal"));
  auto device = std::make_unique<SimSataDrive>(ReadIdentify(drive, where), ReadSmart(drive, where),
                                               ReadPpidPage(drive, where), std::move(faults), ReadVendor(drive, where));
  device->SetTimings(ReadTimings(drive, where));
  return device;
}

wchar_t ReadLetter(const Json& node, const std::string& where) {
  const std::string& text = AsString(node, where);
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    Fault(where, "must be one drive letter from A to Z");
  }
  return static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(text[0])));
}

// An NVMe controller: identity, firmware slots and download rules, APST, the SMART /
// Health log, and the status a command completes with instead of its work.
// Per core, a list of 32-bit words.
std::vector<std::vector<std::uint32_t>> WordsPerCore(const Json& object, const std::string& where,
                                                     std::string_view key) {
  std::vector<std::vector<std::uint32_t>> cores;
  const Json* list = Find(object, key);
  if (list == nullptr) return cores;
  const std::string at = Member(where, key);
  for (std::size_t i = 0; i < RequireArray(*list, at).size(); ++i) cores.push_back(WordList((*list)[i], Element(at, i), 1023));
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
    if (name != "talvex" && name != "morvin") Fault(Member(where, "family"), "must be \"talvex\" or \"morvin\"");
    setup.family = name == "morvin" ? NvmeVendorFamily::Morvin : NvmeVendorFamily::Talvex;
  }
  setup.access13 = static_cast<std::uint32_t>(Integer(node, where, "access13", 0, 0xFFFFFFFFll, setup.access13));
  setup.access14 = static_cast<std::uint32_t>(Integer(node, where, "access14", 0, 0xFFFFFFFFll, setup.access14));
  if (const Json* parameters = Find(node, "parameters")) {
    const std::string at = Member(where, "parameters");
    RequireObject(*parameters, at);
    setup.parameters.assign(1024, 0);
    for (const auto& [key, value] : parameters->items()) {
      const bool digits = !key.empty() && key.size() <= 4 &&
                          std::all_of(key.begin(), key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      if (!digits || std::stoul(key) >= 1024) Fault(Member(at, key), "must be a parameter index from 0 to 1023");
      setup.parameters[std::stoul(key)] = static_cast<std::uint32_t>(AsInteger(value, Member(at, key), 0, 0xFFFFFFFFll));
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
      if (!page || page->size() != 1) Fault(Member(at, key), "must be named by its page number, two hexadecimal digits");
      setup.logPages[(*page)[0]] = HexBytes(value, Member(at, key), 0, 4096);
    }
  }
  if (const Json* hex = Find(node, "vu_log_hex")) setup.vuLog = HexBytes(*hex, Member(where, "vu_log_hex"), 0, 1 << 24);
  setup.refusesVendorMode = Boolean(node, where, "refuses_vendor_mode", false);
  setup.refusedVuLogPiece = Integer(node, where, "vu_log_refused_piece", -1, 1 << 24, -1);
  return std::make_shared<SimNvmeVendor>(std::move(setup));
}

std::unique_ptr<SimNvmeController> ReadNvmeController(const Json& node, const std::string& where) {
  CheckKeys(node, where,
            {"driver", "model", "serial", "firmware", "sectors", "slots", "active_slot", "activate_without_reset",
             "granularity", "max_transfer", "apst", "apst_enabled", "smart", "faults", "vendor", "timings", "journal",
             "comment"});
  // A journal a saved machine carries tells of the run that saved it; loading leaves it.
  if (const Json* journal = Find(node, "journal")) RequireArray(*journal, Member(where, "journal"));
  NvmeControllerSetup setup;
  setup.model = OptionalAnsiText(node, where, "model", 40);
  setup.serial = OptionalAnsiText(node, where, "serial", 20);
  setup.firmware = OptionalAnsiText(node, where, "firmware", 8);
  setup.sectors = static_cast<std::uint64_t>(Integer(node, where, "sectors", 0, std::int64_t{1} << 48, 500118192));
  setup.slotCount = static_cast<std::uint8_t>(Integer(node, where, "slots", 1, 7, 2));
  setup.activeSlot = static_cast<std::uint8_t>(Integer(node, where, "active_slot", 1, setup.slotCount, 1));
  setup.activatesWithoutReset = Boolean(node, where, "activate_without_reset", true);
  setup.granularity = static_cast<std::uint32_t>(Integer(node, where, "granularity", 0, 1 << 20, 4096));
  setup.maxTransfer = static_cast<std::uint32_t>(Integer(node, where, "max_transfer", 512, 1 << 24, 131072));
  setup.apstSupported = Boolean(node, where, "apst", true);
  setup.apstEnabled = Boolean(node, where, "apst_enabled", setup.apstSupported);
  if (const Json* smart = Find(node, "smart")) {
    const std::string place = Member(where, "smart");
    CheckKeys(*smart, place,
              {"critical_warning", "temperature_kelvin", "available_spare", "spare_threshold", "percentage_used",
               "data_units_read", "data_units_written", "power_cycles", "power_on_hours", "unsafe_shutdowns",
               "media_errors", "comment"});
    NvmeSmart& out = setup.smart;
    constexpr std::int64_t kCounter = std::int64_t{1} << 53;
    out.criticalWarning = static_cast<std::uint8_t>(Integer(*smart, place, "critical_warning", 0, 255, 0));
    out.temperatureKelvin = static_cast<std::uint16_t>(Integer(*smart, place, "temperature_kelvin", 0, 65535, 308));
    out.availableSpare = static_cast<std::uint8_t>(Integer(*smart, place, "available_spare", 0, 100, 100));
    out.spareThreshold = static_cast<std::uint8_t>(Integer(*smart, place, "spare_threshold", 0, 100, 10));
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
      const auto sct = static_cast<std::uint8_t>(RequiredInteger((*faults)[i], at, "sct", 0, 7));
      const auto sc = static_cast<std::uint8_t>(RequiredInteger((*faults)[i], at, "sc", 0, 255));
      if (sct == 0 && sc == 0) Fault(at, "a fault needs a status other than success");
      setup.faults[opcode] = NvmeStatus(sct, sc);
    }
  }
  if (const Json* vendor = Find(node, "vendor")) setup.vendor = ReadNvmeVendor(*vendor, Member(where, "vendor"));
  auto controller = std::make_unique<SimNvmeController>(std::move(setup));
  controller->SetTimings(ReadTimings(node, where));
  return controller;
}

void ReadPhysicalDrive(const Json& node, const std::string& where, MachineParts& parts) {
  const Json* nvme = Find(node, "nvme");
  if (nvme != nullptr) {
    CheckKeys(node, where, {"number", "present", "bus_type", "scsi", "volumes", "comment", "nvme", "faults"});
  } else {
    CheckKeys(node, where,
              {"number", "present", "bus_type", "routes", "scsi", "volumes", "volume_text", "comment", "model",
               "serial", "firmware", "sectors", "form_factor", "identify", "smart", "ppid_text", "ppid_raw",
               "ppid_hex", "faults", "vendor", "timings", "journal"});
  }
  SimPhysicalDrive drive;
  drive.number = static_cast<int>(RequiredInteger(node, where, "number", 0, kMaxDeviceNumber));
  if (parts.drives.count(drive.number) != 0) {
    Fault(Member(where, "number"), "drive " + std::to_string(drive.number) + " is listed twice");
  }
  drive.present = Boolean(node, where, "present", true);
  drive.busType = static_cast<std::uint32_t>(Integer(node, where, "bus_type", 0, 255, nvme != nullptr ? 17 : 11));
  if (const Json* text = Find(node, "volume_text")) {
    if (!parts.capturedFromLinux) Fault(Member(where, "volume_text"), "belongs to a machine captured from Linux");
    drive.volumeText = AsString(*text, Member(where, "volume_text"));
  }

  if (const Json* routes = Find(node, "routes")) {
    const std::string place = Member(where, "routes");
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
    drive.scsi = ScsiAddress{static_cast<int>(RequiredInteger(*scsi, place, "port", 0, kMaxDeviceNumber)),
                             static_cast<int>(RequiredInteger(*scsi, place, "bus", 0, 255))};
  }
  if (const Json* faults = Find(node, "faults")) {
    drive.openFails = Boolean(*faults, Member(where, "faults"), "open", false);
    drive.busQueryFails = Boolean(*faults, Member(where, "faults"), "bus_query", false);
  }
  if (const Json* volumes = Find(node, "volumes")) {
    const std::string place = Member(where, "volumes");
    for (std::size_t i = 0; i < RequireArray(*volumes, place).size(); ++i) {
      parts.volumes.push_back({ReadLetter((*volumes)[i], Element(place, i)), VolumeKind::Disk, {drive.number}});
    }
  }
  if (nvme != nullptr) {
    const std::string place = Member(where, "nvme");
    if (const Json* faults = Find(node, "faults")) CheckKeys(*faults, Member(where, "faults"), {"open", "bus_query", "comment"});
    const std::string driver = Find(*nvme, "driver") == nullptr ? "inbox" : AsString((*nvme)["driver"], Member(place, "driver"));
    if (driver != "inbox" && driver != "rst") Fault(Member(place, "driver"), "must be \"inbox\" or \"rst\"");
    drive.nvmeBehindRst = driver == "rst";
    if (drive.nvmeBehindRst && !drive.scsi) Fault(place, "an NVMe drive behind RST needs its \"scsi\" address");
    drive.nvme = ReadNvmeController(*nvme, place);
  } else {
    drive.drive = ReadDevice(node, where, true);
  }
  parts.drives.emplace(drive.number, std::move(drive));
}

// The member drives of one RAID set, appended to the port's members with their set index.
void ReadMembers(const Json& node, const std::string& where, std::size_t set, std::vector<CsmiMember>& members) {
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
      entry = CsmiMember{ReadSasAddress(member, at), nullptr, set, ReadNvmeController(*nvme, Member(at, "nvme"))};
    } else {
      CheckKeys(member, at,
                {"sas_address", "comment", "model", "serial", "firmware", "sectors", "form_factor", "identify",
                 "smart", "ppid_text", "ppid_raw", "ppid_hex", "faults", "vendor", "timings", "journal"});
      entry = CsmiMember{ReadSasAddress(member, at), ReadDevice(member, at, false), set, nullptr};
    }
    for (const CsmiMember& earlier : members) {
      if (earlier.sasAddress == entry.sasAddress) Fault(Member(at, "sas_address"), "is listed twice on this port");
    }
    members.push_back(std::move(entry));
  }
}

std::uint32_t SystemError(const Json& object, const std::string& where, std::string_view key) {
  return static_cast<std::uint32_t>(Integer(object, where, key, 1, 0xFFFF, 0));
}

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
        if (Find(*setFaults, "drive_count") != nullptr) {
          set.reportedDriveCount = static_cast<std::uint8_t>(Integer(*setFaults, faultPlace, "drive_count", 0, 255, 0));
        }
      }
      sets.push_back(set);
      ReadMembers(entry, at, s, members);
    }
  } else {
    // The short form: one set of the listed drives, or none without drives.
    RaidSetDescription set;
    set.raidType = static_cast<std::uint8_t>(Integer(node, where, "raid_type", 0, 255, 0));
    ReadMembers(node, where, 0, members);
    if (!members.empty()) sets.push_back(set);
  }
  parts.ports.emplace(number,
                      std::make_unique<SimCsmiPort>(number, csmi, std::move(sets), std::move(members), faults));
}

void ReadVolume(const Json& node, const std::string& where, MachineParts& parts) {
  CheckKeys(node, where, {"letter", "kind", "drives", "comment"});
  const Json* letter = Find(node, "letter");
  if (letter == nullptr) Fault(where, "\"letter\" is missing");
  SimVolume volume;
  volume.letter = ReadLetter(*letter, Member(where, "letter"));
  if (const Json* kind = Find(node, "kind")) {
    const std::string& name = AsString(*kind, Member(where, "kind"));
    if (name == "disk") volume.kind = VolumeKind::Disk;
    else if (name == "cdrom") volume.kind = VolumeKind::CdRom;
    else if (name == "no_media") volume.kind = VolumeKind::NoMedia;
    else if (name == "network") volume.kind = VolumeKind::Network;
    else Fault(Member(where, "kind"), "must be \"disk\", \"cdrom\", \"no_media\" or \"network\"");
  }
  const Json* drives = Find(node, "drives");
  if (volume.kind != VolumeKind::Disk) {
    if (drives != nullptr) Fault(Member(where, "drives"), "only a disk volume lies on drives");
  } else {
    if (drives == nullptr) Fault(where, "\"drives\" is missing");
    const std::string place = Member(where, "drives");
    if (RequireArray(*drives, place).empty()) Fault(place, "must name at least one drive");
    for (std::size_t i = 0; i < drives->size(); ++i) {
      const int number = static_cast<int>(AsInteger((*drives)[i], Element(place, i), 0, kMaxDeviceNumber));
      if (parts.drives.count(number) == 0) Fault(Element(place, i), "drive " + std::to_string(number) + " is not listed");
      volume.drives.push_back(number);
    }
  }
  parts.volumes.push_back(std::move(volume));
}

template <typename ReadOne>
void ReadList(const Json& root, std::string_view key, MachineParts& parts, ReadOne readOne) {
  const Json* list = Find(root, key);
  if (list == nullptr) return;
  const std::string place(key);
  for (std::size_t i = 0; i < RequireArray(*list, place).size(); ++i) readOne((*list)[i], Element(place, i), parts);
}

MachineParts ReadMachine(const Json& root) {
  CheckKeys(root, "", {"comment", "captured_from", "drives", "scsi_ports", "volumes", "wmi", "battery"});
  MachineParts parts;
  if (const Json* origin = Find(root, "captured_from")) {
    if (AsString(*origin, "captured_from") != "linux") Fault("captured_from", "must be \"linux\"");
    parts.capturedFromLinux = true;
  }
  ReadList(root, "drives", parts, ReadPhysicalDrive);
  ReadList(root, "scsi_ports", parts, ReadPort);
  ReadList(root, "volumes", parts, ReadVolume);
  if (const Json* wmi = Find(root, "wmi")) {
    CheckKeys(*wmi, "wmi", {"fails", "comment"});
    parts.wmiFails = Boolean(*wmi, "wmi", "fails", false);
  }
  if (const Json* battery = Find(root, "battery")) {
    CheckKeys(*battery, "battery", {"percent", "comment"});
    parts.batteryPercent = static_cast<int>(RequiredInteger(*battery, "battery", "percent", 0, 100));
  }
  std::stable_sort(parts.volumes.begin(), parts.volumes.end(),
                   [](const SimVolume& a, const SimVolume& b) { return a.letter < b.letter; });
  for (std::size_t i = 1; i < parts.volumes.size(); ++i) {
    if (parts.volumes[i].letter == parts.volumes[i - 1].letter) {
      Fault("volumes", std::string("drive letter ") + static_cast<char>(parts.volumes[i].letter) + " is used twice");
    }
  }
  return parts;
}

// The parser reads the text through this iterator, which notes how far it has got, so that
// a fault the parser's callback finds can name its line and column.
class NotingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  NotingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  NotingIterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  NotingIterator operator++(int) {
    NotingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const NotingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// "line 3, column 17" for the character just before end, counted as the JSON parser counts.
std::string LineAndColumn(std::string_view text, std::size_t end) {
  const std::string_view read = text.substr(0, end);
  const std::size_t lineStart = read.rfind('\n') == std::string_view::npos ? 0 : read.rfind('\n') + 1;
  return "line " + std::to_string(std::count(read.begin(), read.end(), '\n') + 1) + ", column " +
         std::to_string(end - lineStart);
}

}  // namespace

SectorPage ReadIdentify(const Json& drive, const std::string& where) {
  const Json* identify = Find(drive, "identify");
  const std::string place = Member(where, "identify");
  if (identify != nullptr) {
    CheckKeys(*identify, place, {"hex", "patches", "comment"});
    const Json* hex = Find(*identify, "hex");
    if ((hex == nullptr) == (Find(*identify, "patches") == nullptr)) Fault(place, "needs either \"hex\" or \"patches\"");
    if (hex != nullptr) {
      for (const char* key : {"model", "serial", "firmware", "sectors", "form_factor"}) {
        if (Find(drive, key) != nullptr) {
          Fault(Member(where, key), "cannot stand beside \"identify.hex\", which gives the whole page");
        }
      }
      const std::vector<std::uint8_t> bytes = HexBytes(*hex, Member(place, "hex"), 512, 512);
      SectorPage page {};
      std::copy(bytes.begin(), bytes.end(), page.begin());
      return page;
    }
  }
  SectorPage page = BuildIdentifyPage(ReadIdentity(drive, where));
  if (identify == nullptr) return page;

  // A patch may break the checksum on purpose only by writing word 255 itself.
  bool checksumPatched = false;
  const std::string list = Member(place, "patches");
  const Json& patches = RequireArray((*identify)["patches"], list);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const std::string at = Element(list, i);
    CheckKeys(patches[i], at, {"offset", "hex", "comment"});
    const auto offset = static_cast<std::size_t>(RequiredInteger(patches[i], at, "offset", 0, 511));
    const Json* hex = Find(patches[i], "hex");
    if (hex == nullptr) Fault(at, "\"hex\" is missing");
    const std::vector<std::uint8_t> bytes = HexBytes(*hex, Member(at, "hex"), 1, page.size());
    if (offset + bytes.size() > page.size()) Fault(Member(at, "hex"), "runs past the end of the page");
    std::copy(bytes.begin(), bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(offset));
    checksumPatched = checksumPatched || offset + bytes.size() > 510;
  }
  if (!checksumPatched) SealIdentifyChecksum(page);
  return page;
}

// Bytes 0-23 of the page hold the PPID in ATA string order. "ppid_text" gives it in text
// order, "ppid_raw" as stored, "ppid_hex" gives the page's leading bytes.
std::optional<SectorPage> ReadPpidPage(const Json& drive, const std::string& where) {
  const Json* text = Find(drive, "ppid_text");
  const Json* raw = Find(drive, "ppid_raw");
  const Json* hex = Find(drive, "ppid_hex");
  if ((text != nullptr) + (raw != nullptr) + (hex != nullptr) > 1) {
    Fault(where, "give only one of \"ppid_text\", \"ppid_raw\" and \"ppid_hex\"");
  }
  SectorPage page{};
  if (text != nullptr) {
    const std::string chars = AnsiText(*text, Member(where, "ppid_text"), kPpidFieldLength);
    for (std::size_t i = 0; i < chars.size(); ++i) page[i ^ 1] = static_cast<std::uint8_t>(chars[i]);
  } else if (raw != nullptr) {
    const std::string chars = AnsiText(*raw, Member(where, "ppid_raw"), kPpidFieldLength);
    std::copy(chars.begin(), chars.end(), page.begin());
  } else if (hex != nullptr) {
    const std::vector<std::uint8_t> bytes = HexBytes(*hex, Member(where, "ppid_hex"), 0, page.size());
    std::copy(bytes.begin(), bytes.end(), page.begin());
  } else {
    return std::nullopt;
  }
  return page;
}

// Sixteen hexadecimal digits, most significant byte first.
SasAddress ReadSasAddress(const Json& member, const std::string& where) {
  const Json* node = Find(member, "sas_address");
  if (node == nullptr) Fault(where, "\"sas_address\" is missing");
  const std::string place = Member(where, "sas_address");
  const std::vector<std::uint8_t> bytes = HexBytes(*node, place, 8, 8);
  SasAddress address{};
  std::copy(bytes.begin(), bytes.end(), address.begin());
  return address;
}

Json ParseMachineText(std::string_view text) {
  const char* furthest = text.data();
  // The parser builds the document without recursion, but copying and printing a value
  // recurse: the nesting is held down while the document is still being built.
  const auto limitNesting = [&](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start ||
                       event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxNesting) {
      Fault(LineAndColumn(text, static_cast<std::size_t>(furthest - text.data())),
            "arrays and objects nest more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    return true;
  };
  return Json::parse(NotingIterator(text.data(), &furthest), NotingIterator(text.data() + text.size(), &furthest),
                     limitNesting);
}

std::optional<MachineParts> ParseMachine(std::string_view text, std::string& error) {
  try {
    return ReadMachine(ParseMachineText(text));
  } catch (const MachineFileError& fault) {
    error = fault.message;
  } catch (const nlohmann::json::parse_error& fault) {
    error = std::string("not valid JSON: ") + fault.what();
  } catch (const std::exception& fault) {
    error = fault.what();
  }
  return std::nullopt;
}

}  // namespace flox::platform::sim
