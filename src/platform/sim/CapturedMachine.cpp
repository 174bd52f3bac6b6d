/*
 * Builds the JSON text of a machine file from captured drives. How far the capture of a drive got
 * decides the keys of its object: one that was not opened, one without IDENTIFY data, or one with
 * its pages written as hex. Anonymizing overwrites the pages in place, so it has to come before
 * they are formatted.
 */
#include "platform/sim/CapturedMachine.h"

#include <algorithm>
#include <cstdio>

#include "platform/sim/HexText.h"
#include "platform/sim/IdentifyPage.h"
#include "platform/sim/MachineFile.h"

namespace flox::platform::sim {
namespace {

// IDENTIFY words 108-111, the world wide name, and 176-205, the media serial number:
// numbers as unique to the drive as its serial number.
constexpr std::size_t kWorldWideNameOffset = wire::kIdentifyWorldWideNameOffset;
constexpr std::size_t kWorldWideNameLength = 2 * wire::kIdentifyWorldWideNameWords;
// Word 176 starts at byte 2 * 176 = 352, and the 30 words up to 205 take 60 bytes.
constexpr std::size_t kMediaSerialOffset = 352;
constexpr std::size_t kMediaSerialLength = 60;

// The PPID's identifier: positions 0-19 of the page; 20-22 are its revision.
constexpr std::size_t kPpidIdentifierLength = 20;

// Pads the number with zeros so that prefix and digits together fill length: "ANONSN", 3 and 12
// leave a width of 6 and give "ANONSN000003". The prefix must be shorter than length, and the text
// must fit the 32-byte buffer.
std::string Numbered(const char* prefix, int number, std::size_t length) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*d", prefix, static_cast<int>(length - std::char_traits<char>::length(prefix)),
                number);
  return text;
}

void AnonymizeIdentify(SectorPage& page, int number) {
  // Checked before the edits, which change the bytes the checksum covers. Only a page that was
  // valid is sealed again, so one that came without a valid checksum does not gain one.
  const bool sealed = HasValidIdentifyChecksum(page);
  WriteAtaString(page, kIdentifySerialOffset, kIdentifySerialLength, Numbered("ANONSN", number, 12));
  std::fill_n(page.begin() + kWorldWideNameOffset, kWorldWideNameLength, 0);
  std::fill_n(page.begin() + kMediaSerialOffset, kMediaSerialLength, 0);
  if (sealed) SealIdentifyChecksum(page);
}

void AnonymizePpid(SectorPage& page, int number) {
  WriteAtaString(page, 0, kPpidIdentifierLength, Numbered("ANONPPID", number, kPpidIdentifierLength));
}

Json DriveJson(CapturedDrive& drive, bool anonymize) {
  Json json;
  json["number"] = drive.number;
  json["comment"] = drive.deviceNode;
  if (!drive.opened) {
    json["present"] = false;
    return json;
  }
  json["bus_type"] = drive.busType;
  if (drive.scsi) json["scsi"] = {{"port", drive.scsi->port}, {"bus", drive.scsi->bus}};
  json["volume_text"] = drive.volumeText;
  // Without IDENTIFY data the object ends here with an empty route list; SMART pages and a PPID
  // log are left out even if the drive has them.
  if (!drive.identify) {
    json["routes"] = Json::array();
    return json;
  }
  if (anonymize) AnonymizeIdentify(*drive.identify, drive.number);
  json["identify"] = {{"hex", FormatHex(*drive.identify)}};
  // Both pages are needed: if only one was read, it is dropped and the SMART command is recorded
  // as aborted.
  if (drive.smartData && drive.smartThresholds) {
    json["smart"] = {{"data_hex", FormatHex(*drive.smartData)}, {"thresholds_hex", FormatHex(*drive.smartThresholds)}};
  } else {
    json["faults"] = {{"abort", {"0xB0"}}};  // it refused the SMART reads there
  }
  if (drive.ppidLog) {
    if (anonymize) AnonymizePpid(*drive.ppidLog, drive.number);
    json["ppid_hex"] = FormatHex(*drive.ppidLog);
  }
  return json;
}

}  // namespace

std::string CapturedMachineJson(std::vector<CapturedDrive> drives, bool anonymize) {
  Json machine;
  machine["comment"] =
      anonymize ? "captured with flox --capture-machine --anonymize" : "captured with flox --capture-machine";
  machine["captured_from"] = "linux";
  machine["drives"] = Json::array();
  for (CapturedDrive& drive : drives) machine["drives"].push_back(DriveJson(drive, anonymize));
  // Bytes that are not valid UTF-8, in a volume text for example, are replaced; the default
  // handler would throw.
  return machine.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace flox::platform::sim
