// The defect list, the error log and the erase-count statistics of the Talvex family,
// read per controller core with the vendor commands.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "diagnostics/ExportFile.h"
#include "diagnostics/TalvexExportFrame.h"
#include "log/LogFile.h"
#include "nvme/DefectMap.h"
#include "nvme/DiskNVMeVarnex.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/VarnexNvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// The entries are positional, in the order of ExportMessages: file, missing interface, bad handle.
constexpr ExportMessages kDefectListMessages {
    L"[ERROR]GetSTDFALog_DefectList : Opening the file(%s) failed!!",
    L"[ERROR] GetSTDFALog_DefectList : Interface is NULL !!!! ",
    L"[ERROR] GetSTDFALog_DefectList : GetNVMeControlHandle INVALUD_HOBJET!!!! "};
// The erase counts share the error log's messages.
constexpr ExportMessages kErrLogsMessages {L"[ERROR] GetSTDFALog_ErrLogs : Opening the file(%s) failed!!",
                                           L"[ERROR] GetSTDFALog_ErrLogs : Interface is NULL !!!! ",
                                           L"[ERROR] GetSTDFALog_ErrLogs : GetNVMeControlHandle INVALUD_HOBJET!!!! "};

// Both members are the highest index and not a count, so loops over them run with <=, and 0 means
// one core or one die.
struct CoreAndDies {
  std::uint32_t lastCore = 0;
  std::uint32_t lastDie = 0;
};

// The cores and dies of the controller; a layout no controller has is refused (logged)
// before any loop runs over it.
std::uint32_t ReadCoreAndDies(CHostDiskInterface& host, platform::Handle handle, std::int32_t port, CoreAndDies& out) {
  // The first core and the fourth value of the answer are fetched only because the call returns
  // them; the loops over cores start at 0.
  std::uint32_t firstCore = 0;
  std::uint32_t unused = 0;
  const std::uint32_t error =
      host.NVMe_GetCoreAndDieInfo(handle, &firstCore, &out.lastCore, &unused, &out.lastDie, port);
  if (error != 0) return error;
  // Since these are last indexes, 63 is the highest core accepted and 64 is refused. The limit
  // also keeps the callers' loops finite: with a last core of 0xFFFFFFFF, the test core <=
  // lastCore would hold for every 32-bit value.
  if (out.lastCore >= kMaxControllerCores || out.lastDie >= kMaxDiesPerCore) {
    // Widened to 64 bits before adding one, so that a last index of 0xFFFFFFFF does not wrap
    // around to a count of 0.
    WriteLog(L"[ERROR] NVMe_GetCoreAndDieInfo : implausible controller of %u cores and %u dies per core",
             std::uint64_t {out.lastCore} + 1, std::uint64_t {out.lastDie} + 1);
    return platform::win32::kInvalidParameter;
  }
  return 0;
}

// What the defect reads log when they fail; null where the generic line is logged.
struct DefectReadMessages {
  const wchar_t* hostError;    // core, error
  const wchar_t* statusError;  // SCT, SC, status text
  const wchar_t* parameterError;
};

// The pattern must take two numbers and then a text, in that order.
void LogStatus(const wchar_t* pattern, NVMeStatusWord status) {
  const std::uint32_t sct = NvmeStatusCodeType(status);
  const std::uint32_t sc = NvmeStatusCode(status);
  WriteLog(pattern, sct, sc, NvmeStatusToText(sct, sc));
}

// One core's defect map (read with selector 0) and the address layout of its entries.
bool ReadCoreDefects(CHostDiskInterface& host, platform::Handle handle, std::int32_t port, std::uint32_t core,
                     std::uint32_t lastDie, const DefectReadMessages& messages, std::vector<DefectEntry>& entries) {
  std::vector<std::uint8_t> map(kNvmeDataBytes, 0);
  NVMeStatusWord status = 0;
  // A read can fail in two ways: the host call returns an error, or the call succeeds and the
  // status word reports a failure. The host error is tested first, and each has its own message.
  if (const std::uint32_t error = host.NVMe_GetDefectMap(handle, &status, 0, core, map.data(), kNvmeDataBytes, port);
      error != 0) {
    WriteLog(messages.hostError, core, error);
    return false;
  }
  if (NvmeStatusFailed(status)) {
    LogStatus(messages.statusError, status);
    return false;
  }
  // The number of block bits decides how the raw entries are split, so it must be known before the
  // first entry is decoded.
  std::uint32_t blockBits = 0;
  if (const std::uint32_t error =
          host.NVMe_GetFwParameter(handle, &status, wire::kFwParameterBlockBits, &blockBits, port);
      error != 0) {
    if (messages.parameterError != nullptr) {
      WriteLog(messages.parameterError, wire::kFwParameterBlockBits);
    } else {
      LogHostFailure(L"NVMe_GetFwParameter", error);
    }
    return false;
  }
  const DefectAddressLayout layout = MakeDefectAddressLayout(lastDie, blockBits);
  // The caller reuses one vector for its cores, so the entries of the previous core are dropped
  // here. After a failure above, they are still in it, and the caller must not use them.
  entries.clear();
  for (const std::uint32_t raw : DefectEntries(map)) entries.push_back(DecodeDefect(raw, layout));
  return true;
}

// Gives the text of the Error Type column. A type without a case still produces a row, marked
// Unknown.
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

// Collects the matching entries from the cores in order, under one running row number. The count
// is set only when the report has been written; on a failure the caller's value stays as it was.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_DefectList(std::int32_t defectType, const std::wstring& filePath,
                                                           std::int32_t& count) {
  DeviceHandle handle(OpenControlHandle());
  if (!CheckExportInterface(kDefectListMessages, HostInterface.get(), handle)) return 0;
  CsvExport csv(filePath, "No,Channel,Die,Block\n", kDefectListMessages);
  CoreAndDies layout;
  if (const std::uint32_t error = ReadCoreAndDies(*HostInterface, handle.Get(), ScsiBus, layout); error != 0) {
    handle.Close();
    // A refusal of the controller is already in the log in its own words.
    if (!platform::win32::IsNvmeStatusError(error)) {
      WriteLog(L"[ERROR][Talvex] GetSTDFALog_DefectList : NVMe_GetCoreAndDieInfo return Error(%d)", error);
    }
    return 0;
  }
  const DefectReadMessages messages {L"[ERROR][NVMe][Talvex]NVMe_GetDefectMap core(%d) GetDfectMap return Error(%d)",
                                     L"[ERROR]GetDefectMap failed - SCT=0x%X, SC=0x%X, %s",
                                     L"[ERROR]GetSTDFALog_DefectList NVMe_GetFwParameter(%d) return ERRRO"};
  std::int32_t row = 0;
  std::vector<DefectEntry> entries;
  for (std::uint32_t core = 0; core <= layout.lastCore; ++core) {
    // One unreadable core ends the whole export, because a list without that core would look
    // complete.
    if (!ReadCoreDefects(*HostInterface, handle.Get(), ScsiBus, core, layout.lastDie, messages, entries)) {
      return csv.Fail();
    }
    for (const DefectEntry& entry : entries) {
      // Selector 0 lists the initial bad blocks, any other the blocks that went bad since.
      const bool initial = entry.type == kDefectTypeInitialBad;
      // Keeps an entry when both sides agree: with defectType 0 the initial bad blocks pass, with
      // 1 or another value the others do. Row numbers are given after this test, so they have no
      // gaps.
      if (initial != (defectType == 0)) continue;
      ++row;
      csv.AddRow(diagnostics::Row(L"%d,%d,%d,%d\n", row, entry.channel, entry.die, entry.block));
    }
  }
  // The drive is no longer needed once the rows are in memory, so the handle is closed before the
  // file is written.
  handle.Close();
  if (csv.Finish() == 0) return 0;
  count = row;
  return 1;
}

// Reads the same defect maps as the defect list, but leaves out the initial bad blocks and adds
// the error type, the flags and the core.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_ErrLogs(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!CheckExportInterface(kErrLogsMessages, HostInterface.get(), handle)) return 0;
  CsvExport csv(filePath, "No,Error Type,Channel,Die,Block,multi_plan_enable,bad_flag,Core\n", kErrLogsMessages);
  CoreAndDies layout;
  if (ReadCoreAndDies(*HostInterface, handle.Get(), ScsiBus, layout) != 0) return 0;
  const DefectReadMessages messages {L"[ERROR] GetSTDFALog_ErrLogs core(%d) GetDfectMap return Error(%d)",
                                     L"[ERROR] GetSTDFALog_ErrLogs failed - SCT=0x%X, SC=0x%X, %s", nullptr};
  std::vector<DefectEntry> entries;
  for (std::uint32_t core = 0; core <= layout.lastCore; ++core) {
    if (!ReadCoreDefects(*HostInterface, handle.Get(), ScsiBus, core, layout.lastDie, messages, entries)) {
      return csv.Fail();
    }
    // Numbering starts again at 1 for each core, so a row is identified by its number together
    // with the Core column.
    std::int32_t row = 0;
    for (const DefectEntry& entry : entries) {
      if (entry.type == kDefectTypeInitialBad) continue;
      ++row;
      csv.AddRow(diagnostics::Row(L"%d,%S,%d,%d,%d,%d,%d,%d\n", row, ErrorTypeText(entry.type), entry.channel,
                                  entry.die, entry.block, entry.multiPlane, entry.badFlag, core));
    }
  }
  handle.Close();
  return csv.Finish();
}

// Reads the three block range ends and the controller layout first, then sends one erase-count
// command for each block of each core, and condenses a range into a single row. The run time
// therefore grows with blocks times cores.
std::int32_t CDiskNVMeVarnexTalvex::GetSTDFALog_PECount(const std::wstring& filePath) {
  DeviceHandle handle(OpenControlHandle());
  if (!CheckExportInterface(kErrLogsMessages, HostInterface.get(), handle)) return 0;
  CsvExport csv(filePath, "Group Name,MIN,MAX,AVG\n", kErrLogsMessages);
  NVMeStatusWord status = 0;
  CHostDiskInterface& host = *HostInterface;
  // The ends of the system, buffer and user block ranges.
  const std::uint32_t parameters[] = {wire::kFwParameterSystemEnd, wire::kFwParameterBufferEnd,
                                      wire::kFwParameterUserEnd};
  std::uint32_t ends[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    if (const std::uint32_t error = host.NVMe_GetFwParameter(handle.Get(), &status, parameters[i], &ends[i], ScsiBus);
        error != 0) {
      LogHostFailure(L"NVMe_GetFwParameter", error);
      return 0;
    }
    // The ends are exclusive, so 0x10000 itself is allowed: the last block is then 0xFFFF, which
    // still fits in 16 bits.
    if (ends[i] > kMaxBlockNumberEnd) {
      WriteLog(L"[ERROR] GetSTDFALog_PECount : implausible block range end %u (firmware parameter %u)", ends[i],
               parameters[i]);
      return 0;
    }
  }
  CoreAndDies layout;
  if (ReadCoreAndDies(host, handle.Get(), ScsiBus, layout) != 0) return 0;

  // A range includes first and excludes end. With ends of 10, 30 and 100, System is blocks 0 to 9,
  // Buffer 10 to 29 and User 30 to 99, so no block counts twice. A range whose end is not above
  // its first has no blocks.
  struct Group {
    const wchar_t* row;
    std::uint32_t first;
    std::uint32_t end;
  };
  const Group groups[] = {{L"System,%d,%d,%d\n", 0, ends[0]},
                          {L"Buffer,%d,%d,%d\n", ends[0], ends[1]},
                          {L"User,%d,%d,%d\n", ends[1], ends[2]}};
  std::vector<std::uint8_t> data(kNvmeDataBytes);
  for (const Group& group : groups) {
    // Starts at the highest value so that the first count read replaces it.
    std::uint32_t minimum = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t maximum = 0;
    std::uint32_t sum = 0;  // 32 bits, as the drive's own tools add them up
    std::uint32_t reads = 0;
    for (std::uint32_t core = 0; core <= layout.lastCore; ++core) {
      for (std::uint32_t block = group.first; block < group.end; ++block) {
        // Cleared before each command, so that a count left from the previous block cannot be
        // taken for this one.
        std::fill(data.begin(), data.end(), 0);
        const std::uint32_t error =
            host.NVMe_GetEraseCount(handle.Get(), &status, core, block, data.data(), kNvmeDataBytes, ScsiBus);
        if (error != 0) {
          WriteLog(L"[ERROR] NVMe_GetEraseCount failed - %s", HostResultText(error));
          // Drops the whole report, including the groups already finished.
          return csv.Fail();
        }
        if (NvmeStatusFailed(status)) {
          LogStatus(L"[ERROR] NVMe_GetEraseCount failed - SCT=0x%X, SC=0x%X, %s", status);
          return csv.Fail();
        }
        const std::uint32_t erases = wire::ReadLe32(data.data());
        minimum = std::min(minimum, erases);
        maximum = std::max(maximum, erases);
        sum += erases;
        ++reads;
      }
    }
    // A range without blocks has no reads, and the test avoids dividing by zero. The division
    // drops the fraction: a sum of 10 over 4 reads gives 2.
    const std::uint32_t average = sum == 0 || reads == 0 ? 0 : sum / reads;
    // Printed as signed numbers: an empty group shows its untouched minimum as -1.
    csv.AddRow(diagnostics::Row(group.row, static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum),
                                static_cast<std::int32_t>(average)));
  }
  handle.Close();
  return csv.Finish();
}

}  // namespace flox
