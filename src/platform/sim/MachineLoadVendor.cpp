// A SATA drive's "vendor" section.
#include <algorithm>

#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;
namespace {

// Reads a list of entries, each itself a list of words with entryWords passed as its limit. A
// missing key gives an empty result, the same as an empty list.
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

}  // namespace

// The maker's vendor command set (docs/simulated-machine.md, "vendor"); a drive without
// the section answers with DefaultVendorSettings.
VendorSettings ReadVendor(const Json& drive, const std::string& where) {
  // The defaults are loaded first because several keys below fall back to the value already in the
  // struct. A section that names only one code therefore keeps the rest of those defaults.
  VendorSettings vendor = DefaultVendorSettings();
  const Json* node = Find(drive, "vendor");
  if (node == nullptr) return vendor;
  const std::string place = Member(where, "vendor");
  CheckKeys(*node, place,
            {"comment", "enable_code", "mode_key", "internal_version", "customer_code", "security_password",
             "nand_parameters", "defects", "program_erase_log", "read_error_log", "erase_counts", "smart_record_hex",
             "uart_pages", "vth_steps", "abort", "timeout", "abort_after"});
  // Set as soon as the section exists, even if it is empty, which tells a described drive from one
  // that merely runs on the defaults.
  vendor.described = true;
  vendor.enableCode = static_cast<std::uint32_t>(Integer(*node, place, "enable_code", 0, 0xFFFF, vendor.enableCode));
  vendor.modeKey = static_cast<std::uint32_t>(Integer(*node, place, "mode_key", 0, 0xFFFF, vendor.modeKey));
  vendor.internalVersion = OptionalAnsiText(*node, place, "internal_version", wire::kVendorPageSize - 1);
  // The fallback here is a fixed 1, whereas the two codes above keep the value from
  // DefaultVendorSettings.
  vendor.customerCode = static_cast<std::uint32_t>(Integer(*node, place, "customer_code", 0, 0xFFFFFFFFll, 1));
  vendor.securityPassword = OptionalAnsiText(*node, place, "security_password", 32);
  if (const Json* list = Find(*node, "nand_parameters")) {
    const std::vector<std::uint32_t> values =
        WordList(*list, Member(place, "nand_parameters"), wire::kNandParameterCount);
    // Clearing first means a short list is followed by zeros and not by leftover defaults: [7, 9]
    // gives 7, 9 and then zeros. The limit given to WordList is what keeps the copy inside the
    // array.
    vendor.nandParameters.fill(0);
    std::copy(values.begin(), values.end(), vendor.nandParameters.begin());
  }
  if (const Json* list = Find(*node, "defects")) {
    const std::string at = Member(place, "defects");
    for (std::size_t i = 0; i < RequireArray(*list, at).size(); ++i) {
      const std::string entry = Element(at, i);
      CheckKeys((*list)[i], entry, {"type", "channel", "die", "block", "comment"});
      // The values are matched to the fields by position, so their order must follow the
      // declaration of the defect type. All four keys are required, and each upper bound is the
      // largest value its cast can hold.
      vendor.defects.push_back({static_cast<std::uint32_t>(RequiredInteger((*list)[i], entry, "type", 0, 0xFFFFFFFFll)),
                                static_cast<std::uint8_t>(RequiredInteger((*list)[i], entry, "channel", 0, 255)),
                                static_cast<std::uint8_t>(RequiredInteger((*list)[i], entry, "die", 0, 255)),
                                static_cast<std::uint16_t>(RequiredInteger((*list)[i], entry, "block", 0, 0xFFFF))});
    }
  }
  // Both logs are assigned whether or not their key is present, so a missing key leaves them
  // empty. The erase counts and the SMART record below are replaced only if their key is given.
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
      // Pages are appended in list order, after any that the defaults already hold.
      vendor.uartPages.push_back(AnsiText((*pages)[i], Element(at, i), wire::kUartPageSize));
    }
  }
  vendor.vthSteps = static_cast<std::uint32_t>(Integer(*node, place, "vth_steps", 0, 255, vendor.vthSteps));
  // A given list replaces the default one as a whole and is read with a limit of 64 codes. "abort"
  // and "timeout" are not compared, so a code may stand in both.
  if (const Json* codes = Find(*node, "abort")) vendor.abort = WordList(*codes, Member(place, "abort"), 64);
  if (const Json* codes = Find(*node, "timeout")) vendor.timeout = WordList(*codes, Member(place, "timeout"), 64);
  if (const Json* rules = Find(*node, "abort_after")) {
    const std::string at = Member(place, "abort_after");
    for (std::size_t i = 0; i < RequireArray(*rules, at).size(); ++i) {
      const std::string entry = Element(at, i);
      CheckKeys((*rules)[i], entry, {"code", "accepted", "comment"});
      // Rules keep their list order, and a code listed twice yields two rules. Both keys are
      // required, and "accepted" may be 0.
      vendor.abortAfter.push_back(
          {static_cast<std::uint32_t>(RequiredInteger((*rules)[i], entry, "code", 0, 0xFFFFFFFFll)),
           static_cast<std::uint32_t>(RequiredInteger((*rules)[i], entry, "accepted", 0, 0xFFFFFFFFll))});
    }
  }
  return vendor;
}

}  // namespace flox::platform::sim
