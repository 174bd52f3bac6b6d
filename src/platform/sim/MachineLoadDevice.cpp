// A SATA drive's device: "model" ... "form_factor", "identify", the PPID and "faults".
#include <algorithm>

#include "platform/sim/HexText.h"
#include "platform/sim/IdentifyPage.h"
#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;
namespace {

constexpr std::size_t kPpidFieldLength = 24;
// This limit and the next are 65536, which keeps the later casts from 64 bits to int exact.
constexpr std::int64_t kMaxSegment = 1 << 16;
constexpr std::int64_t kMaxAnswers = 1 << 16;

// "0xEC", or "0xB0:0xD1" for one subcommand (features) of a command.
CommandMatch ReadCommandMatch(const Json& node, const std::string& where) {
  const std::string& text = AsString(node, where);
  const auto byte = [&](std::string_view part) -> std::uint8_t {
    // Allows the prefix and one or two digits. An empty part, as after the colon in "0xB0:", is
    // refused here, before its characters are looked at.
    if (part.size() < 3 || part.size() > 4 || part[0] != '0' || (part[1] != 'x' && part[1] != 'X')) {
      Fault(where, "must read like \"0xEC\" or \"0xB0:0xD1\"");
    }
    std::string digits(part.substr(2));
    // ParseHex refuses a digit without a partner, so "0x5" is read as "05".
    if (digits.size() == 1) digits.insert(digits.begin(), '0');
    const auto value = ParseHex(digits);
    if (!value || value->size() != 1 || part.find(' ') != std::string_view::npos) {
      Fault(where, "must read like \"0xEC\" or \"0xB0:0xD1\"");
    }
    return (*value)[0];
  };
  CommandMatch match;
  const std::size_t colon = text.find(':');
  // Without a colon the length is npos and substr takes the whole text. With two colons the second
  // part keeps the rest, such as "0xD1:0x00", and fails the length check.
  match.command = byte(std::string_view(text).substr(0, colon));
  if (colon != std::string::npos) match.features = byte(std::string_view(text).substr(colon + 1));
  return match;
}

// A missing key gives an empty list, the same as an empty array.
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

// Every field may be missing: a text is then empty and becomes blanks in the page, and a number is
// 0. The length limits are those of the page's fields, so WriteAtaString never has to cut a text
// short.
DriveIdentity ReadIdentity(const Json& drive, const std::string& where) {
  DriveIdentity identity;
  identity.model = OptionalAnsiText(drive, where, "model", kIdentifyModelLength);
  identity.serial = OptionalAnsiText(drive, where, "serial", kIdentifySerialLength);
  identity.firmware = OptionalAnsiText(drive, where, "firmware", kIdentifyFirmwareLength);
  identity.sectors =
      static_cast<std::uint64_t>(Integer(drive, where, "sectors", 0, static_cast<std::int64_t>(kMaxLba48), 0));
  identity.formFactor = static_cast<std::uint16_t>(Integer(drive, where, "form_factor", 0, 15, 0));
  return identity;
}

// {"0xEC": 2}: commands answered so many times, and never after.
std::vector<LimitedAnswers> LimitedAnswersList(const Json& object, const std::string& where, std::string_view key) {
  std::vector<LimitedAnswers> limits;
  const Json* node = Find(object, key);
  if (node == nullptr) return limits;
  const std::string place = Member(where, key);
  RequireObject(*node, place);
  for (const auto& [command, answers] : node->items()) {
    const std::string at = Member(place, command);
    // The command is a key here, not a value; wrapping it in a Json text lets ReadCommandMatch
    // parse it as it does list elements. A count of 0 is accepted.
    limits.push_back({ReadCommandMatch(Json(command), at), static_cast<int>(AsInteger(answers, at, 0, kMaxAnswers))});
  }
  return limits;
}

DriveFaults ReadDeviceFaults(const Json& faults, const std::string& where) {
  DriveFaults result;
  result.abort = CommandList(faults, where, "abort");
  result.timeout = CommandList(faults, where, "timeout");
  result.timeoutAfter = LimitedAnswersList(faults, where, "timeout_after");
  result.downloadFailAtSegment =
      static_cast<int>(Integer(faults, where, "download_fail_at_segment", 0, kMaxSegment, 0));
  result.powerLossAtSegment = static_cast<int>(Integer(faults, where, "power_loss_at_segment", 0, kMaxSegment, 0));
  result.stopProcessAtSegment = static_cast<int>(Integer(faults, where, "stop_process_at_segment", 0, kMaxSegment, 0));
  result.activationDeferred = Boolean(faults, where, "activation_deferred", false);
  result.revertsOnRestart = Boolean(faults, where, "reverts_on_restart", false);
  // A drive that runs its new image at once has no image waiting for the restart to
  // revert: the fault would silently do nothing.
  if (result.revertsOnRestart && !result.activationDeferred) {
    Fault(Member(where, "reverts_on_restart"), "needs \"activation_deferred\": true");
  }
  return result;
}

}  // namespace

// The device part of a drive description: identity, SMART, PPID, vendor commands,
// command faults and latencies.
std::unique_ptr<SimSataDrive> ReadDevice(const Json& drive, const std::string& where, bool physical) {
  DriveFaults faults;
  if (const Json* node = Find(drive, "faults")) {
    const std::string place = Member(where, "faults");
    // Only a physical drive may have "open" and "bus_query"; elsewhere they are reported as
    // unknown keys. ReadDeviceFaults reads neither of them.
    if (physical) {
      CheckKeys(
          *node, place,
          {"open", "bus_query", "abort", "timeout", "timeout_after", "download_fail_at_segment",
           "power_loss_at_segment", "stop_process_at_segment", "activation_deferred", "reverts_on_restart", "comment"});
    } else {
      CheckKeys(*node, place,
                {"abort", "timeout", "timeout_after", "download_fail_at_segment", "power_loss_at_segment",
                 "stop_process_at_segment", "activation_deferred", "reverts_on_restart", "comment"});
    }
    faults = ReadDeviceFaults(*node, place);
  }
  // A journal a saved machine carries tells of the run that saved it; loading leaves it.
  if (const Json* journal = Find(drive, "journal")) RequireArray(*journal, Member(where, "journal"));
  // C++ leaves the order in which these arguments are evaluated open, so no reader here may depend
  // on another having run. If two sections are wrong, either may be the one reported.
  auto device = std::make_unique<SimSataDrive>(ReadIdentify(drive, where), ReadSmart(drive, where),
                                               ReadPpidPage(drive, where), std::move(faults), ReadVendor(drive, where));
  device->SetTimings(ReadTimings(drive, where));
  // The revision of an image a saved run left waiting for the restart.
  if (Find(drive, "pending_firmware") != nullptr) {
    // The test is for the key, not for a text with content: an empty "pending_firmware" is still
    // handed to the device, while a missing one leaves it untouched.
    device->SetPendingFirmware(OptionalAnsiText(drive, where, "pending_firmware", kIdentifyFirmwareLength));
  }
  return device;
}

// Gives the page in one of three ways: taken whole from "identify.hex", built from the identity
// fields, or built from them and then patched. A page given whole is returned as it stands, with
// no check or repair of its checksum.
SectorPage ReadIdentify(const Json& drive, const std::string& where) {
  const Json* identify = Find(drive, "identify");
  const std::string place = Member(where, "identify");
  if (identify != nullptr) {
    CheckKeys(*identify, place, {"hex", "patches", "comment"});
    const Json* hex = Find(*identify, "hex");
    // The two sides are equal when both keys are missing and also when both are given, so this one
    // test refuses both cases.
    if ((hex == nullptr) == (Find(*identify, "patches") == nullptr))
      Fault(place, "needs either \"hex\" or \"patches\"");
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
  // The const operator[] must not be used for a missing key. Here "patches" is sure to exist: the
  // check above requires one of the two keys, and a page with "hex" has already been returned.
  const Json& patches = RequireArray((*identify)["patches"], list);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const std::string at = Element(list, i);
    CheckKeys(patches[i], at, {"offset", "hex", "comment"});
    const auto offset = static_cast<std::size_t>(RequiredInteger(patches[i], at, "offset", 0, 511));
    const Json* hex = Find(patches[i], "hex");
    if (hex == nullptr) Fault(at, "\"hex\" is missing");
    const std::vector<std::uint8_t> bytes = HexBytes(*hex, Member(at, "hex"), 1, page.size());
    // The offset and the length are each in range on their own, but their sum may not be: 2 bytes
    // at 510 end at 512 and fit, while 2 bytes at 511 would end at 513. Must stay ahead of the
    // copy.
    if (offset + bytes.size() > page.size()) Fault(Member(at, "hex"), "runs past the end of the page");
    // Patches are applied in file order, so where two overlap the later one wins.
    std::copy(bytes.begin(), bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(offset));
    // Word 255 is bytes 510 and 511. A patch of 2 bytes at 508 ends at 510 and leaves it alone; 3
    // bytes at 508 end at 511 and count as writing it.
    checksumPatched = checksumPatched || offset + bytes.size() > 510;
  }
  // Patched bytes change the sum that BuildIdentifyPage sealed, so the checksum is computed again.
  if (!checksumPatched) SealIdentifyChecksum(page);
  return page;
}

// Bytes 0-23 of the page hold the PPID in ATA string order. "ppid_text" gives it in text
// order, "ppid_raw" as stored, "ppid_hex" gives the page's leading bytes.
std::optional<SectorPage> ReadPpidPage(const Json& drive, const std::string& where) {
  const Json* text = Find(drive, "ppid_text");
  const Json* raw = Find(drive, "ppid_raw");
  const Json* hex = Find(drive, "ppid_hex");
  // Each comparison counts as 0 or 1, so the sum is the number of keys given. None at all is
  // allowed and ends in the nullopt below.
  if ((text != nullptr) + (raw != nullptr) + (hex != nullptr) > 1) {
    Fault(where, "give only one of \"ppid_text\", \"ppid_raw\" and \"ppid_hex\"");
  }
  SectorPage page {};
  if (text != nullptr) {
    const std::string chars = AnsiText(*text, Member(where, "ppid_text"), kPpidFieldLength);
    // Swaps the bytes of each pair: "ABC" puts A at 1, B at 0 and C at 3, and byte 2 stays zero.
    // Unlike WriteAtaString, a short text is followed by zeros, not blanks. The field length is
    // even, so i ^ 1 stays inside it.
    for (std::size_t i = 0; i < chars.size(); ++i) page[i ^ 1] = static_cast<std::uint8_t>(chars[i]);
  } else if (raw != nullptr) {
    const std::string chars = AnsiText(*raw, Member(where, "ppid_raw"), kPpidFieldLength);
    std::copy(chars.begin(), chars.end(), page.begin());
  } else if (hex != nullptr) {
    // May fill the whole page, not just the PPID field. An empty text is accepted and gives a page
    // of zeros, which is not the same as having no page.
    const std::vector<std::uint8_t> bytes = HexBytes(*hex, Member(where, "ppid_hex"), 0, page.size());
    std::copy(bytes.begin(), bytes.end(), page.begin());
  } else {
    return std::nullopt;
  }
  return page;
}

}  // namespace flox::platform::sim
