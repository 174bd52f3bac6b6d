/*
 * Turns a machine description into live simulated devices and writes their later state back out.
 * Text or a bounded file is parsed into parts, and the constructor builds the storage, WMI and
 * concurrency services around them. The devices and the services share the machine's one clock.
 * The lookups read the parts and return null on a miss, leaving ownership with the machine. The
 * loaded text is kept, because saving combines it with the current state.
 */
#include "platform/sim/SimMachine.h"

#include "platform/BoundedFileRead.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/sim/MachineFile.h"
#include "platform/sim/SimStorageStack.h"
#include "platform/sim/SimWmi.h"
#include "platform/sim/VirtualLanes.h"

namespace flox::platform::sim {

SimMachine::SimMachine(MachineParts parts, std::string source)
    : parts_(std::move(parts)),
      source_(std::move(source)),
      lanes_(std::make_unique<VirtualLanes>(clock_)),
      storage_(std::make_unique<SimStorageStack>(*this)),
      wmi_(std::make_unique<SimWmi>(*this)) {
  // Comes last, when the clock and the devices exist; each device keeps a plain pointer to the
  // clock, which holds because a machine cannot be copied.
  AttachClockToDevices();
}

void SimMachine::AttachClockToDevices() {
  for (auto& [number, drive] : parts_.drives) {
    if (drive.drive) drive.drive->AttachClock(&clock_);
    if (drive.nvme) drive.nvme->AttachClock(&clock_);
  }
  for (auto& [number, port] : parts_.ports) {
    for (const CsmiMember& member : port->members()) {
      if (member.drive) member.drive->AttachClock(&clock_);
      if (member.nvme) member.nvme->AttachClock(&clock_);
    }
  }
}

// Defined here because the header only forward-declares SimStorageStack and SimWmi, and unique_ptr
// needs the complete types to delete them.
SimMachine::~SimMachine() = default;

std::unique_ptr<SimMachine> SimMachine::FromJsonText(std::string_view text, std::wstring& error) {
  std::string problem;
  std::optional<MachineParts> parts = ParseMachine(text, problem);
  if (!parts) {
    error = Utf8ToWide(problem);
    return nullptr;
  }
  error.clear();
  return std::make_unique<SimMachine>(std::move(*parts), std::string(text));
}

std::unique_ptr<SimMachine> SimMachine::FromFile(std::wstring_view path, std::wstring& error) {
  std::vector<std::uint8_t> bytes;
  const BoundedReadResult read = ReadFileOfAtMost(path, kMaxMachineFileBytes, bytes);
  if (read != BoundedReadResult::Read) {
    error = std::wstring(path) + L": " + BoundedReadProblem(read, kMaxMachineFileBytes);
    return nullptr;
  }
  // FromJsonText clears error on success, so the path is put in front only when loading failed.
  auto machine = FromJsonText(std::string(bytes.begin(), bytes.end()), error);
  if (!machine) error = std::wstring(path) + L": " + error;
  return machine;
}

std::string SimMachine::ToJson(bool withJournal) const {
  try {
    return WriteMachine(source_, *this, withJournal);
  } catch (...) {
    return source_;  // not reached: the source was read without fault when loading
  }
}

bool SimMachine::Save(std::wstring_view path, std::wstring& error, bool withJournal) const {
  if (!ReplaceFile(path, ToJson(withJournal))) {
    error = std::wstring(path) + L": cannot be written";
    return false;
  }
  error.clear();
  return true;
}

IStorageStack& SimMachine::storage() { return *storage_; }
IWmi& SimMachine::wmi() { return *wmi_; }
IConcurrency& SimMachine::concurrency() { return *lanes_; }

SimPhysicalDrive* SimMachine::FindDrive(int number) {
  const auto it = parts_.drives.find(number);
  return it == parts_.drives.end() ? nullptr : &it->second;
}

const SimPhysicalDrive* SimMachine::FindDrive(int number) const {
  const auto it = parts_.drives.find(number);
  return it == parts_.drives.end() ? nullptr : &it->second;
}

// Drives listed by number win over port members. For port 1, path 2 the first present drive behind
// RST with SCSI port 1 and bus 2 answers; an absent one is passed over, and the members of port 1
// are asked next.
SimNvmeController* SimMachine::FindRstNvme(int port, int path) {
  for (auto& [number, drive] : parts_.drives) {
    if (drive.nvme && drive.nvmeBehindRst && drive.present && drive.scsi && drive.scsi->port == port &&
        drive.scsi->bus == path) {
      return drive.nvme.get();
    }
  }
  const auto found = parts_.ports.find(port);
  return found == parts_.ports.end() ? nullptr : found->second->FindNvmeMember(path);
}

// Null has two meanings here: the number is not listed, or the drive behind it is an NVMe one.
SimSataDrive* SimMachine::Drive(int number) {
  SimPhysicalDrive* drive = FindDrive(number);
  return drive == nullptr ? nullptr : drive->drive.get();
}

SimCsmiPort* SimMachine::FindPort(int number) {
  const auto it = parts_.ports.find(number);
  return it == parts_.ports.end() ? nullptr : it->second.get();
}

const SimCsmiPort* SimMachine::FindPort(int number) const {
  const auto it = parts_.ports.find(number);
  return it == parts_.ports.end() ? nullptr : it->second.get();
}

// The comparison is exact, so a lower-case letter does not find a volume stored in upper case.
const SimVolume* SimMachine::FindVolume(wchar_t letter) const {
  for (const SimVolume& volume : parts_.volumes) {
    if (volume.letter == letter) return &volume;
  }
  return nullptr;
}

}  // namespace flox::platform::sim
