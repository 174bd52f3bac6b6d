// The defect list, the error log and the erase-count statistics of the Talvex family,
// read per controller core with the vendor commands.
#include <limits>
#include <string>
#include <vector>

#include "diagnostics/ExportFile.h"
#include "log/LogFile.h"
#include "nvme/DefectMap.h"
#include "nvme/DiskNVMeVarnex.h"
#include "nvme/TalvexExportFrame.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/VarnexNvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// Three CSV exports follow one path: open the control handle, create the file with its header, ask
// for the last core and die, then work through the cores from 0. The defect list and the error log
// share ReadCoreDefects, which fetches and decodes one core's map; they differ in the entries they
// keep and the columns they write. The erase-count export reads block by block and writes one row
// per block group. Rows are appended as they arise, so an export that returns 0 halfway leaves the
// header and its earlier rows in the file; 1 means it ran to the end.
constexpr ExportMessages kDefectListMessages {
    L"[ERROR]GetSTDFALog_DefectList : Opening the file(%s) failed!!",
    L"[ERROR] GetSTDFALog_DefectList : Interface is NULL !!!! ",
    L"[ERROR] GetSTDFALog_DefectList : GetNVMeControlHandle INVALUD_HOBJET!!!! "};
// The erase counts share the error log's messages.
constexpr ExportMessages kErrLogsMessages {
    L"[ERROR] GetSTDFALog_ErrLogs : Opening the file(%s) failed!!",
    L"[ERROR] GetSTDFALog_ErrLogs : Interface is NULL !!!! ",
    L"[ERROR] GetSTDFALog_ErrLogs : GetNVMeControlHandle INVALUD_HOBJET!!!! "};

// lastCore is the highest core number, not a count: with lastCore 1 the loops visit cores 0 and 1,
// hence their <= comparison.
struct CoreAndDies {
  std::uint32_t lastCore = 0;
  std::uint32_t lastDie = 0;
};

// Hands the host's error through unchanged, 0 meaning success. The first core and one further
// value are also reported but dropped, because the exports start at core 0.
std::uint32_t ReadCoreAndDies(CHostDiskInterface& host, platform::Handle handle, std::int32_t port,
                              CoreAndDies& out) {
  std::uint32_t firstCore = 0;
  std::uint32_t unused = 0;
  return host.NVMe_GetCoreAndDieInfo(handle, &firstCore, &out.lastCore, &unused, &out.lastDie, port);
}

// What the defect reads log when they fail; null where nothing is logged.
struct DefectReadMessages {
  // WriteLog gets its arguments in the order noted here, so a new text must keep the same
  // placeholders in the same order.
  const wchar_t* hostError;    // core, error
  const wchar_t* statusError;  // SCT, SC, status text
  // Takes the parameter index. Only this text is tested for null before it is logged; the other
  // two must be set.
  const wchar_t* parameterError;
};

// One core's defect map (read with selector 0) and the address layout of its entries.
bool ReadCoreDefects(CHostDiskInterface& host, platform::Handle handle, std::int32_t port, std::uint32_t core,
                     std::uint32_t lastDie, const DefectReadMessages& messages, std::vector<DefectEntry>& entries) {
  std::vector<std::uint8_t> map(kNvmeDataBytes, 0);
  NVMeStatusWord status = 0;
  if (const std::uint32_t error = host.NVMe_GetDefectMap(handle, &status, 0, core, map.data(), kNvmeDataBytes, port);
      error != 0) {
    WriteLog(messages.hostError, core, error);
    return false;
  }
  // The request can succeed while the controller reports a failing status, so both are checked
  // before the map is decoded.
  if (NvmeStatusFailed(status)) {
    const std::uint32_t sct = NvmeStatusCodeType(status);
    const std::uint32_t sc = NvmeStatusCode(status);
    WriteLog(messages.statusError, sct, sc, NvmeStatusToText(sct, sc));
    return false;
  }
  std::uint32_t blockBits = 0;
  // One test is enough here: the Talvex interface turns a failed completion status into a nonzero
  // result for this call.
  if (host.NVMe_GetFwParameter(handle, &status, wire::kFwParameterBlockBits, &blockBits, port) != 0) {
    if (messages.parameterError != nullptr) WriteLog(messages.parameterError, wire::kFwParameterBlockBits);
    return false;
  }
  // The raw entries cannot be split into their fields until both the last die and the block bits
  // are known.
  const DefectAddressLayout layout = MakeDefectAddressLayout(lastDie, blockBits);
  // The callers pass the same vector for each core; without clearing it, core 1 would list core
  // 0's entries again.
  entries.clear();
  for (const std::uint32_t raw : DefectEntries(map)) entries.push_back(DecodeDefect(raw, layout));
  return true;
}

// The texts are narrow strings, which is why the row format prints them with %S. Type 3 gives
// "erase", and a type outside 2 to 5, such as 7, gives "Unknown".
const char* ErrorTypeText(std::uint32_t type) {
  switch (type) {
    case 2: return "program";
    case 3: return "erase";
    case 4: return "read";
    case 5: return "etc";
    default: return "Unknown";
  }
}

}  // namespace

std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_DefectList(std::int32_t defectType, const std::wstring& filePath,
                                                           std::int32_t& count) {
  DeviceHandle handle(OpenControlHandle());
  // HostInterface is dereferenced only after this check has passed. The handle is tested in here
  // too, after the header is written, so a failed open still leaves a file with just the header.
  if (!BeginCsvExport(filePath, "No,Channel,Die,Block\n", kDefectListMessages, HostInterface.get(), handle)) {
    return 0;
  }
  CoreAndDies layout;
  if (const std::uint32_t error = ReadCoreAndDies(*HostInterface, handle.Get(), ScsiBus, layout); error != 0) {
    handle.Close();
    WriteLog(L"[ERROR][Talvex] GetSTDFALog_DefectList : NVMe_GetCoreAndDieInfo return Error(%d)", error);
    return 0;
  }
  const DefectReadMessages messages {
      L"[ERROR][NVMe][Talvex]NVMe_GetDefectMap core(%d) GetDfectMap return Error(%d)",
      L"[ERROR]GetDefectMap failed - SCT=0x%X, SC=0x%X, %s",
      L"[ERROR]GetSTDFALog_DefectList NVMe_GetFwParameter(%d) return ERRRO"};
  // Runs on across the cores, so the numbers in the No column are unique in the file and the last
  // one is the total.
  std::int32_t row = 0;
  std::vector<DefectEntry> entries;
  for (std::uint32_t core = 0; core <= layout.lastCore; ++core) {
    // One failing core ends the whole export.
    if (!ReadCoreDefects(*HostInterface, handle.Get(), ScsiBus, core, layout.lastDie, messages, entries)) return 0;
    for (const DefectEntry& entry : entries) {
      // Selector 0 lists the initial bad blocks, any other the blocks that went bad since.
      const bool initial = entry.type == kDefectTypeInitialBad;
      // With defectType 0 an initial bad block gives true != true and is kept, while a later
      // defect gives false != true and is skipped. With any other selector the two swap.
      if (initial != (defectType == 0)) continue;
      ++row;
      AppendCsvRow(filePath, diagnostics::Row(L"%d,%d,%d,%d\n", row, entry.channel, entry.die, entry.block));
    }
  }
  // Set only on success; on each return of 0 the caller's count keeps its old value.
  count = row;
  return 1;
}

// Reads the same per-core maps as the defect list, but keeps only the entries that are not initial
// bad blocks and adds the error type, the flags and the core.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_ErrLogs(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!BeginCsvExport(filePath, "No,Error Type,Channel,Die,Block,multi_plan_enable,bad_flag,Core\n", kErrLogsMessages,
                      HostInterface.get(), handle)) {
    return 0;
  }
  CoreAndDies layout;
  if (ReadCoreAndDies(*HostInterface, handle.Get(), ScsiBus, layout) != 0) return 0;
  // The null means that a failed read of the block-bits parameter ends the export without a log
  // line from ReadCoreDefects.
  const DefectReadMessages messages {L"[ERROR] GetSTDFALog_ErrLogs core(%d) GetDfectMap return Error(%d)",
                                     L"[ERROR] GetSTDFALog_ErrLogs failed - SCT=0x%X, SC=0x%X, %s", nullptr};
  std::vector<DefectEntry> entries;
  for (std::uint32_t core = 0; core <= layout.lastCore; ++core) {
    if (!ReadCoreDefects(*HostInterface, handle.Get(), ScsiBus, core, layout.lastDie, messages, entries)) return 0;
    // Numbering starts again at 1 on each core, so a row is identified by No together with Core.
    std::int32_t row = 0;
    for (const DefectEntry& entry : entries) {
      if (entry.type == kDefectTypeInitialBad) continue;
      ++row;
      AppendCsvRow(filePath, diagnostics::Row(L"%d,%S,%d,%d,%d,%d,%d,%d\n", row, ErrorTypeText(entry.type),
                                              entry.channel, entry.die, entry.block, entry.multiPlane, entry.badFlag,
                                              core));
    }
  }
  return 1;
}

std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_PECount(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!BeginCsvExport(filePath, "Group Name,MIN,MAX,AVG\n", kErrLogsMessages, HostInterface.get(), handle)) return 0;
  std::uint32_t systemEnd = 0;
  std::uint32_t bufferEnd = 0;
  std::uint32_t userEnd = 0;
  NVMeStatusWord status = 0;
  CHostDiskInterface& host = *HostInterface;
  // The three limits cut the block numbers into the groups below, so the export stops at the first
  // one that cannot be read.
  if (host.NVMe_GetFwParameter(handle.Get(), &status, wire::kFwParameterSystemEnd, &systemEnd, ScsiBus) != 0 ||
      host.NVMe_GetFwParameter(handle.Get(), &status, wire::kFwParameterBufferEnd, &bufferEnd, ScsiBus) != 0 ||
      host.NVMe_GetFwParameter(handle.Get(), &status, wire::kFwParameterUserEnd, &userEnd, ScsiBus) != 0) {
    return 0;
  }
  CoreAndDies layout;
  if (ReadCoreAndDies(host, handle.Get(), ScsiBus, layout) != 0) return 0;

  // A half-open range of block numbers, end excluded, with the complete row format including the
  // group's name.
  struct Group {
    const wchar_t* row;
    std::uint32_t first;
    std::uint32_t end;
  };
  // Each group starts where the one before ends. With limits 10, 30 and 100 the groups hold blocks
  // 0-9, 10-29 and 30-99 on each core.
  const Group groups[] = {{L"System,%d,%d,%d\n", 0, systemEnd},
                          {L"Buffer,%d,%d,%d\n", systemEnd, bufferEnd},
                          {L"User,%d,%d,%d\n", bufferEnd, userEnd}};
  std::vector<std::uint8_t> data(kNvmeDataBytes);
  for (const Group& group : groups) {
    // Starts at the largest value so that the first count read replaces it.
    std::uint32_t minimum = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t maximum = 0;
    std::uint32_t sum = 0;  // 32 bits, as the drive's own tools add them up
    std::uint32_t reads = 0;
    for (std::uint32_t core = 0; core <= layout.lastCore; ++core) {
      for (std::uint32_t block = group.first; block < group.end; ++block) {
        // The buffer is reused for each read; clearing it keeps the previous block's count from
        // showing through.
        std::fill(data.begin(), data.end(), 0);
        // One command goes out per block and core: two cores and a user end of 100 make 200
        // commands when the limits ascend.
        const std::uint32_t error =
            host.NVMe_GetEraseCount(handle.Get(), &status, core, block, data.data(), kNvmeDataBytes, ScsiBus);
        if (error != 0) {
          WriteLog(L"[ERROR] NVMe_GetEraseCount failed - %s", SystemErrorToText(error));
          return 0;
        }
        if (NvmeStatusFailed(status)) {
          const std::uint32_t sct = NvmeStatusCodeType(status);
          const std::uint32_t sc = NvmeStatusCode(status);
          WriteLog(L"[ERROR] NVMe_GetEraseCount failed - SCT=0x%X, SC=0x%X, %s", sct, sc, NvmeStatusToText(sct, sc));
          return 0;
        }
        const std::uint32_t erases = wire::ReadLe32(data.data());
        minimum = std::min(minimum, erases);
        maximum = std::max(maximum, erases);
        sum += erases;
        ++reads;
      }
    }
    // The division drops the remainder: counts 3 and 4 average to 3. The test of reads prevents a
    // division by zero in an empty group, whose row ends in -1,0,0.
    const std::uint32_t average = sum == 0 || reads == 0 ? 0 : sum / reads;
    // Printed as signed numbers: an empty group shows its untouched minimum as -1.
    AppendCsvRow(filePath, diagnostics::Row(group.row, static_cast<std::int32_t>(minimum),
                                            static_cast<std::int32_t>(maximum), static_cast<std::int32_t>(average)));
  }
  return 1;
}

}  // namespace flox
