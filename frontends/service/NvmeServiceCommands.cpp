// The commands of the maker's NVMe drives: identify data, the SMART / Health log, the
// firmware slots, a firmware update into the running slot, and APST, on the drive of
// --drive=N.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "nvme/DiskNVMeBase.h"
#include "nvme/FirmwareTransfer.h"
#include "platform/Sha256.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"
#include "service/FileArguments.h"
#include "service/ServiceCommand.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

namespace wire = platform::wire;

// A blank-padded ASCII field of identify data or of the firmware slot log.
std::string Field(const std::vector<std::uint8_t>& data, std::size_t offset, std::size_t length) {
  std::string text(data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + length));
  text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  return text;
}

// The low 64 bits of a 128-bit counter of the SMART / Health log; the counters of a
// drive's life stay far below 2^64.
std::uint64_t Counter(const std::vector<std::uint8_t>& data, std::size_t offset) {
  return wire::ReadLe64(data.data() + offset);
}

using Controller = wire::NvmeIdentifyController;
using Namespace = wire::NvmeIdentifyNamespace;
using SlotLog = wire::NvmeFirmwareSlotLog;
using Health = wire::NvmeSmartHealthLog;

std::string FirmwareRevision(const std::vector<std::uint8_t>& identify) {
  return Field(identify, offsetof(Controller, FirmwareRevision), sizeof(Controller::FirmwareRevision));
}

int Identify(ServiceRun& run, CDiskNVMeBase& disk) {
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk.GetIdentify(data, length)) return ReportFailure(run, "reading the identify data");
  const std::uint8_t frmw = data[offsetof(Controller, Frmw)];
  run.out << "Model:             " << Field(data, offsetof(Controller, ModelNumber), sizeof(Controller::ModelNumber))
          << '\n'
          << "Serial number:     " << Field(data, offsetof(Controller, SerialNumber), sizeof(Controller::SerialNumber))
          << '\n'
          << "Firmware revision: " << FirmwareRevision(data) << '\n'
          << "PCI vendor:        0x" << std::hex << wire::ReadLe16(data.data() + offsetof(Controller, Vid)) << std::dec
          << '\n'
          << "Firmware slots:    " << wire::NvmeFirmwareSlotCount(frmw)
          << (frmw & wire::kNvmeFrmwSlot1ReadOnly ? " (slot 1 read-only)" : "") << '\n'
          << "Activation:        "
          << (frmw & wire::kNvmeFrmwActivationWithoutReset ? "without reset" : "at the next reset") << '\n'
          << "APST:              " << (data[offsetof(Controller, Apsta)] & 1 ? "supported" : "not supported") << '\n'
          << "Namespaces:        " << wire::ReadLe32(data.data() + offsetof(Controller, Nn)) << '\n'
          << "Drive class:       " << Utf8(disk.GetModelTypeName()) << '\n';
  std::vector<std::uint8_t> ns;
  if (disk.GetNamespaceIdentify(ns, length)) {
    const std::uint64_t blocks = wire::ReadLe64(ns.data() + offsetof(Namespace, Nsze));
    const unsigned shift = ns[wire::NvmeLbaDataSizeShiftOffset(ns[offsetof(Namespace, Flbas)])];
    run.out << "Namespace 1:       " << blocks << " blocks of " << (shift < 32 ? 1u << shift : 0u) << " bytes\n";
  }
  return kExitDone;
}

int Smart(ServiceRun& run, CDiskNVMeBase& disk) {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> thresholds;
  std::int32_t length = 0;
  std::int32_t thresholdsLength = 0;
  if (!disk.GetSMARTData(data, length, thresholds, thresholdsLength))
    return ReportFailure(run, "reading the SMART log");
  const int kelvin = wire::ReadLe16(data.data() + offsetof(Health, CompositeTemperature));
  run.out << "Critical warning:     0x" << std::hex << int {data[offsetof(Health, CriticalWarning)]} << std::dec << '\n'
          << "Temperature:          " << kelvin - 273 << " C (" << kelvin << " K)\n"
          << "Available spare:      " << int {data[offsetof(Health, AvailableSpare)]} << "% (threshold "
          << int {data[offsetof(Health, AvailableSpareThreshold)]} << "%)\n"
          << "Percentage used:      " << int {data[offsetof(Health, PercentageUsed)]} << "%\n"
          << "Data units read:      " << Counter(data, offsetof(Health, DataUnitsRead)) << '\n'
          << "Data units written:   " << Counter(data, offsetof(Health, DataUnitsWritten)) << '\n'
          << "Power cycles:         " << Counter(data, offsetof(Health, PowerCycles)) << '\n'
          << "Power-on hours:       " << Counter(data, offsetof(Health, PowerOnHours)) << '\n'
          << "Unsafe shutdowns:     " << Counter(data, offsetof(Health, UnsafeShutdowns)) << '\n'
          << "Media errors:         " << Counter(data, offsetof(Health, MediaErrors)) << '\n'
          << "Error log entries:    " << Counter(data, offsetof(Health, ErrorLogEntries)) << '\n';
  return kExitDone;
}

void PrintNextResetSlot(ServiceRun& run, const std::vector<std::uint8_t>& slots) {
  const unsigned next = wire::NvmeNextResetSlot(slots[offsetof(SlotLog, Afi)]);
  if (next != 0) run.out << "Next reset loads:     slot " << next << '\n';
}

// A blank-padded revision of the firmware slot log, slot 1 to 7.
std::string SlotRevision(const std::vector<std::uint8_t>& slots, unsigned slot) {
  return Field(slots, offsetof(SlotLog, Revision) + sizeof(SlotLog::Revision[0]) * (slot - 1),
               sizeof(SlotLog::Revision[0]));
}

int FirmwareSlots(ServiceRun& run, CDiskNVMeBase& disk) {
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk.GetFWSlotInfo(data, length)) return ReportFailure(run, "reading the firmware slots");
  run.out << "Running from slot:    " << (data[offsetof(SlotLog, Afi)] & wire::kNvmeActiveSlotMask) << '\n';
  PrintNextResetSlot(run, data);
  for (unsigned slot = 1; slot <= sizeof(SlotLog::Revision) / sizeof(SlotLog::Revision[0]); ++slot) {
    const std::string revision = SlotRevision(data, slot);
    if (!revision.empty()) run.out << "Slot " << slot << ":               " << revision << '\n';
  }
  return kExitDone;
}

// The revision the controller runs, or a text that says it could not be read.
std::string RunningRevision(CDiskNVMeBase& disk) {
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  return disk.GetIdentify(data, length) ? FirmwareRevision(data) : "unknown (identify data not read)";
}

int Update(ServiceRun& run, CDiskNVMeBase& disk) {
  const std::wstring& path = run.arguments[0];
  if (!InputFileUsable(run, path)) return kExitFailed;
  // The digest goes into the log whatever the outcome, so the image is read before the
  // drive hears of it; a file that cannot be taken is refused here, with its reason.
  std::vector<std::uint8_t> image;
  std::wstring unread;
  if (!ReadFirmwareFile(path, image, unread)) return RefuseInService(run, Utf8(path) + ": " + Utf8(unread));
  const std::string sha256 = platform::Sha256Hex(image);
  const std::string digest = "image SHA-256 " + sha256;
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk.GetIdentify(data, length)) return ReportFailure(run, "reading the identify data before the update");
  DriveChange change {"firmware revision", FirmwareRevision(data), {}, digest};

  run.err << "Downloading " << Utf8(path) << " (512-byte blocks)\n";
  const bool taken = disk.UpdateFW(&run.err, path, PrintProgress) != 0;
  ChangeRecord& record = NoteChange(run);
  record.revisionBefore = change.before;
  record.imageSha256 = sha256;
  record.imageLength = image.size();
  if (!taken) {
    change.after = RunningRevision(disk);
    return ReportFailedChange(run, "the firmware update", change, kStageDownload);
  }
  // Show what the drive runs now, and where a controller that activates at the next reset
  // put the image.
  if (!disk.GetIdentify(data, length)) {
    change.after = "unknown (identify data not read after the update)";
    LogChange(run, "nvme-update", change);
    return ReportUnreadChange(run, "reading the identify data after the update");
  }
  change.after = FirmwareRevision(data);
  run.out << "Firmware revision now: " << change.after << '\n';
  run.out << "Image SHA-256:         " << sha256 << '\n';
  if (disk.GetFWSlotInfo(data, length)) {
    PrintNextResetSlot(run, data);
    const std::uint8_t afi = data[offsetof(SlotLog, Afi)];
    const unsigned next = wire::NvmeNextResetSlot(afi);
    if (next != 0) change.detail += "; runs after the next reset, from slot " + std::to_string(next);
    // The image went into the slot the next reset starts, or, activated at once, into the
    // slot that runs: that slot's revision is the one the image carries.
    const unsigned committed = next != 0 ? next : afi & wire::kNvmeActiveSlotMask;
    if (committed != 0) {
      record.targetRevision = SlotRevision(data, committed);
      record.newRevisionRunning = next == 0 && change.after == *record.targetRevision;
    }
  }
  LogChange(run, "nvme-update", change);
  return kExitDone;
}

// "on" or "off" as completion dword 0 of Get Features reports APST.
const char* ApstState(std::uint32_t dword0) { return dword0 & wire::kNvmeApstEnable ? "on" : "off"; }

// Reads the APST table and state; false, logged by the disk, when the drive refuses.
bool ReadApst(CDiskNVMeBase& disk, std::vector<std::uint8_t>& table, std::uint32_t& dword0) {
  table.assign(wire::kNvmeDataBytes, 0);
  return disk.GetAPSTFeature(0, table.data(), &dword0);
}

// Nothing shows APST; "on" or "off" switches it.
bool ApstArgumentsFit(const ServiceRun& run) {
  return run.options.empty() && (run.arguments.empty() || (run.arguments.size() == 1 &&
                                                           (run.arguments[0] == L"on" || run.arguments[0] == L"off")));
}

int Apst(ServiceRun& run, CDiskNVMeBase& disk) {
  const bool switching = run.arguments.size() == 1;
  std::vector<std::uint8_t> table;
  std::uint32_t dword0 = 0;
  if (!ReadApst(disk, table, dword0)) return ReportFailure(run, "reading APST");
  if (switching) {
    DriveChange change {"APST", ApstState(dword0), {}, {}};
    const bool switched = disk.SetAPSTEnabled(run.arguments[0] == L"on");
    const bool reread = ReadApst(disk, table, dword0);
    change.after = reread ? ApstState(dword0) : "unknown (not read back)";
    if (!switched) return ReportFailedChange(run, "switching APST", change);
    LogChange(run, "nvme-apst", change);
    if (!reread) return ReportUnreadChange(run, "reading APST after switching it");
  }
  run.out << "APST: " << ApstState(dword0) << '\n';
  for (std::size_t state = 0; state < wire::kNvmeApstEntryCount; ++state) {
    const std::uint32_t entry = wire::ReadLe32(table.data() + wire::NvmeApstEntryOffset(state));
    if (entry == 0) continue;
    run.out << "  from state " << state << ": to state " << wire::NvmeApstTransitionState(entry) << " after "
            << wire::NvmeApstIdleTime(entry) << " ms idle\n";
  }
  return kExitDone;
}

}  // namespace

std::vector<ServiceCommand> NvmeServiceCommands() {
  constexpr auto kNvme = service_family::kNvmeBasic;
  return {
      Command<kNvme>(L"nvme-identify", L"", L"the NVMe drive's identify data", Identify).Fits(NoArguments),
      Command<kNvme>(L"nvme-smart", L"", L"the NVMe SMART / Health log", Smart).Fits(NoArguments),
      Command<kNvme>(L"nvme-fw-slots", L"", L"the NVMe firmware slots and the running slot", FirmwareSlots)
          .Fits(NoArguments),
      Command<kNvme>(L"nvme-update", L"FILE", L"download FILE and activate it in the running slot", Update)
          .Writing([](const ServiceRun& run) { return run.arguments.size() == 1 && run.options.empty(); }),
      // Shown without an argument; switching it changes the drive like any other command.
      Command<kNvme>(L"nvme-apst", L"[on|off]", L"show, or switch on or off, autonomous power state transitions", Apst)
          .Writing(ApstArgumentsFit, [](const std::vector<std::wstring>& arguments) { return arguments.size() == 1; }),
  };
}

}  // namespace flox::service
