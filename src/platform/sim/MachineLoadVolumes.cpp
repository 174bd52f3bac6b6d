/*
 * Turns one volume entry of a machine file into a SimVolume at the end of parts.volumes.
 * ReadVolume checks the keys, then the letter through ReadLetter, then the kind, and last the
 * drives, which it looks up in parts.drives, so the drives must be read before the volumes. The
 * checks lean on Fault not returning, because the code after them uses what they tested.
 */
#include <cctype>

#include "platform/DevicePath.h"
#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;

// Accepts either case, so "c" and "C" both give L'C', while "C:" fails on its length. The casts
// matter because isalpha and toupper are undefined for negative char values.
wchar_t ReadLetter(const Json& node, const std::string& where) {
  const std::string& text = AsString(node, where);
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    Fault(where, "must be one drive letter from A to Z");
  }
  return static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(text[0])));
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
  // An entry without "kind" keeps the default kind of SimVolume, and that default then decides
  // whether "drives" is required or refused.
  const Json* drives = Find(node, "drives");
  if (volume.kind != VolumeKind::Disk) {
    if (drives != nullptr) Fault(Member(where, "drives"), "only a disk volume lies on drives");
  } else {
    if (drives == nullptr) Fault(where, "\"drives\" is missing");
    const std::string place = Member(where, "drives");
    if (RequireArray(*drives, place).empty()) Fault(place, "must name at least one drive");
    for (std::size_t i = 0; i < drives->size(); ++i) {
      // The order of the list is kept, and a drive named twice is stored twice.
      const int number = static_cast<int>(AsInteger((*drives)[i], Element(place, i), 0, kMaxDeviceNumber));
      if (parts.drives.count(number) == 0)
        Fault(Element(place, i), "drive " + std::to_string(number) + " is not listed");
      volume.drives.push_back(number);
    }
  }
  parts.volumes.push_back(std::move(volume));
}

}  // namespace flox::platform::sim
