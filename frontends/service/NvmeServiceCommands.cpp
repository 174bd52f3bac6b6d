// The commands of the maker's NVMe drives: identify data, the SMART / Health log, the
// firmware slots, a firmware update into the running slot, and APST, on the drive of
// --drive=N.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "nvme/DiskNVMeBase.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"
#include "platform/wire/LittleEndian.h"
#include "service/ServiceCommand.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

namespace wire = platform::wire;

CDiskNVMeBase* NvmeDisk(ServiceRun& run) {
  auto* disk = dynamic_cast<CDiskNVMeBase*>(&run.disk);
  if (disk == nullptr) {
    run.err << "flox-service: " << Utf8(DescribeDrive(run.disk)) << " is not an NVMe drive\n";
  }
  return disk;
}

// A blank-padded ASCII field of identify data.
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

int Identify(ServiceRun& run) {
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk->GetIdentify(data, length)) return ReportFailure(run, "reading the identify data");
  run.out << "Model:             " << Field(data, 24, 40) << '\n'
          << "Serial number:     " << Field(data, 4, 20) << '\n'
          << "Firmware revision: " << Field(data, 64, 8) << '\n'
          << "PCI vendor:        0x" << std::hex << wire::ReadLe16(data.data()) << std::dec << '\n'
          << "Firmware slots:    " << (data[260] >> 1 & 7) << (data[260] & 1 ? " (slot 1 read-only)" : "") << '\n'
          << "Activation:        " << (data[260] & 0x10 ? "without reset" : "at the next reset") << '\n'
          << "APST:              " << (data[265] & 1 ? "supported" : "not supported") << '\n'
          << "Namespaces:        " << wire::ReadLe32(data.data() + 516) << '\n'
          << "Drive class:       " << Utf8(disk->GetModelTypeName()) << '\n';
  std::vector<std::uint8_t> ns;
  if (disk->GetNamespaceIdentify(ns, length)) {
    const std::uint64_t blocks = wire::ReadLe64(ns.data());
    const unsigned shift = ns[128 + 4 * (ns[26] & 0x0F) + 2];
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
  const int kelvin = wire::ReadLe16(data.data() + 1);
  run.out << "Critical warning:     0x" << std::hex << int{data[0]} << std::dec << '\n'
          << "Temperature:          " << kelvin - 273 << " C (" << kelvin << " K)\n"
          << "Available spare:      " << int{data[3]} << "% (threshold " << int{data[4]} << "%)\n"
          << "Percentage used:      " << int{data[5]} << "%\n"
          << "Data units read:      " << Counter(data, 32) << '\n'
          << "Data units written:   " << Counter(data, 48) << '\n'
          << "Power cycles:         " << Counter(data, 112) << '\n'
          << "Power-on hours:       " << Counter(data, 128) << '\n'
          << "Unsafe shutdowns:     " << Counter(data, 144) << '\n'
          << "Media errors:         " << Counter(data, 160) << '\n'
          << "Error log entries:    " << Counter(data, 176) << '\n';
  return kExitDone;
}

int FirmwareSlots(ServiceRun& run) {
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk->GetFWSlotInfo(data, length)) return ReportFailure(run, "reading the firmware slots");
  run.out << "Running from slot:    " << (data[0] & 7) << '\n';
  if ((data[0] >> 4 & 7) != 0) run.out << "Next reset loads:     slot " << (data[0] >> 4 & 7) << '\n';
  for (std::size_t slot = 1; slot <= 7; ++slot) {
    const std::string revision = Field(data, 8 * slot, 8);
    if (!revision.empty()) run.out << "Slot " << slot << ":               " << revision << '\n';
  }
  return kExitDone;
}

int Update(ServiceRun& run) {
  if (run.arguments.size() != 1) return kExitUsage;
  CDiskNVMeBase* disk = NvmeDisk(run);
  if (disk == nullptr) return kExitFailed;
  run.err << "Downloading " << Utf8(run.arguments[0]) << " (512-byte blocks)\n";
  if (disk->UpdateFW(&run.err, run.arguments[0], PrintProgress) == 0) return ReportFailure(run, "the firmware update");
  // The driver accepting the commit does not say the controller took the image: show what
  // the drive runs now.
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  if (!disk->GetIdentify(data, length)) return ReportFailure(run, "reading the identify data after the update");
  run.out << "Firmware revision now: " << Field(data, 64, 8) << '\n';
  if (const auto image = platform::ReadWholeFile(run.arguments[0])) run.out << "Image SHA-256:         " << platform::Sha256Hex(*image) << '\n';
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
  std::vector<std::uint8_t> table(4096);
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
