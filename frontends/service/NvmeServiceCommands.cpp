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

CDiskNVMeBase* NvmeDisk(ServiceRun& run) {
  auto* disk = dynamic_cast<CDiskNVMeBase*>(&run.disk);
  if (disk == nullptr) RefuseInService(run, Utf8(DescribeDrive(run.disk)) + " is not an NVMe drive");
  return disk;
}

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

int Identify(ServiceRun& run) {
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk->GetIdentify(data, length)) return ReportFailure(run, "reading the identify data");
  const std::uint8_t frmw = data[offsetof(Controller, Frmw)];
  run.out << "Model:             " << Field(data, offsetof(Controller, ModelNumber), sizeof(Controller::ModelNumber)) << '\n'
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
          << "Drive class:       " << Utf8(disk->GetModelTypeName()) << '\n';
  std::vector<std::uint8_t> ns;
  if (disk->GetNamespaceIdentify(ns, length)) {
    const std::uint64_t blocks = wire::ReadLe64(ns.data() + offsetof(Namespace, Nsze));
    const unsigned shift = ns[wire::NvmeLbaDataSizeShiftOffset(ns[offsetof(Namespace, Flbas)])];
    run.out << "Namespace 1:       " << blocks << " blocks of " << (shift < 32 ? 1u << shift : 0u) << " bytes\n";
  }
  return kExitDone;
}

int Smart(ServiceRun& run) {
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> thresholds;
  std::int32_t length = 0;
  std::int32_t thresholdsLength = 0;
  if (!disk->GetSMARTData(data, length, thresholds, thresholdsLength)) return ReportFailure(run, "reading the SMART log");
  const int kelvin = wire::ReadLe16(data.data() + offsetof(Health, CompositeTemperature));
  run.out << "Critical warning:     0x" << std::hex << int{data[offsetof(Health, CriticalWarning)]} << std::dec << '\n'
          << "Temperature:          " << kelvin - 273 << " C (" << kelvin << " K)\n"
          << "Available spare:      " << int{data[offsetof(Health, AvailableSpare)]} << "% (threshold "
          << int{data[offsetof(Health, AvailableSpareThreshold)]} << "%)\n"
          << "Percentage used:      " << int{data[offsetof(Health, PercentageUsed)]} << "%\n"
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

int FirmwareSlots(ServiceRun& run) {
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk->GetFWSlotInfo(data, length)) return ReportFailure(run, "reading the firmware slots");
  run.out << "Running from slot:    " << (data[offsetof(SlotLog, Afi)] & wire::kNvmeActiveSlotMask) << '\n';
  PrintNextResetSlot(run, data);
  for (std::size_t slot = 1; slot <= sizeof(SlotLog::Revision) / sizeof(SlotLog::Revision[0]); ++slot) {
    const std::string revision =
        Field(data, offsetof(SlotLog, Revision) + sizeof(SlotLog::Revision[0]) * (slot - 1), sizeof(SlotLog::Revision[0]));
    if (!revision.empty()) run.out << "Slot " << slot << ":               " << revision << '\n';
  }
  return kExitDone;
}

int Update(ServiceRun& run) {
  if (run.arguments.size() != 1) return kExitUsage;
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  if (!InputFileUsable(run, run.arguments[0])) return kExitFailed;
  run.err << "Downloading " << Utf8(run.arguments[0]) << " (512-byte blocks)\n";
  if (disk->UpdateFW(&run.err, run.arguments[0], PrintProgress) == 0) return ReportFailure(run, "the firmware update");
  // Show what the drive runs now, and where a controller that activates at the next reset
  // put the image.
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk->GetIdentify(data, length)) return ReportFailure(run, "reading the identify data after the update");
  run.out << "Firmware revision now: " << FirmwareRevision(data) << '\n';
  std::vector<std::uint8_t> image;
  std::wstring unread;
  if (ReadFirmwareFile(run.arguments[0], image, unread)) run.out << "Image SHA-256:         " << platform::Sha256Hex(image) << '\n';
  if (disk->GetFWSlotInfo(data, length)) PrintNextResetSlot(run, data);
  return kExitDone;
}

int Apst(ServiceRun& run) {
  if (run.arguments.size() > 1) return kExitUsage;
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  if (run.arguments.size() == 1) {
    const std::wstring& choice = run.arguments[0];
    if (choice != L"on" && choice != L"off") return kExitUsage;
    if (!disk->SetAPSTEnabled(choice == L"on")) return ReportFailure(run, "switching APST");
  }
  std::vector<std::uint8_t> table(wire::kNvmeDataBytes);
  std::uint32_t dword0 = 0;
  if (!disk->GetAPSTFeature(0, table.data(), &dword0)) return ReportFailure(run, "reading APST");
  run.out << "APST: " << (dword0 & 1 ? "on" : "off") << '\n';
  for (std::size_t state = 0; state < 32; ++state) {
    const std::uint32_t entry = wire::ReadLe32(table.data() + 8 * state);
    if (entry == 0) continue;
    run.out << "  from state " << state << ": to state " << (entry >> 3 & 0x1F) << " after " << (entry >> 8)
            << " ms idle\n";
  }
  return kExitDone;
}

int NoArguments(ServiceRun& run, int (*command)(ServiceRun&)) {
  return run.arguments.empty() ? command(run) : kExitUsage;
}

}  // namespace

std::vector<ServiceCommand> NvmeServiceCommands() {
  return {
      {L"nvme-identify", L"", L"the NVMe drive's identify data", false,
       [](ServiceRun& run) { return NoArguments(run, Identify); }},
      {L"nvme-smart", L"", L"the NVMe SMART / Health log", false,
       [](ServiceRun& run) { return NoArguments(run, Smart); }},
      {L"nvme-fw-slots", L"", L"the NVMe firmware slots and the running slot", false,
       [](ServiceRun& run) { return NoArguments(run, FirmwareSlots); }},
      {L"nvme-update", L"FILE", L"download FILE and activate it in the running slot", true, Update},
      // A reversible power setting: shown without an argument, switched with one.
      {L"nvme-apst", L"[on|off]", L"show, or switch on or off, autonomous power state transitions", false, Apst},
  };
}

}  // namespace flox::service
