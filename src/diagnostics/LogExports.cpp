// The defect list, the error logs and the erase-count statistics.
#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

#include "diagnostics/ExportFile.h"
#include "diagnostics/NandParameterNames.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "log/LogFile.h"
#include "platform/wire/VarnexVendor.h"

namespace flox::diagnostics {
namespace {

namespace wire = platform::wire;

// Error-log entry words.
constexpr std::size_t kChannel = 0, kDie = 1, kBlock = 2, kPage = 3, kKind = 5, kIsrType = 6;
constexpr std::size_t kProgramEraseStatus = 12;
constexpr std::size_t kReadStatus = 9;

bool IsEndMarker(std::span<const std::uint32_t> entry) {
  return std::equal(std::begin(wire::kVendorLogEndMarker), std::end(wire::kVendorLogEndMarker), entry.begin());
}

// The entries of a log up to its end marker, without those whose first six words are 0.
std::vector<std::span<const std::uint32_t>> LogEntries(const std::vector<std::uint32_t>& words, std::size_t size) {
  std::vector<std::span<const std::uint32_t>> entries;
  for (std::size_t at = 0; at + size <= words.size(); at += size) {
    const std::span<const std::uint32_t> entry(words.data() + at, size);
    if (IsEndMarker(entry)) break;
    if (std::all_of(entry.begin(), entry.begin() + 6, [](std::uint32_t word) { return word == 0; })) continue;
    entries.push_back(entry);
  }
  return entries;
}

struct EraseGroup {
  const wchar_t* pattern;
  std::uint32_t minimum = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t maximum = 0;
  std::uint64_t sum = 0;
  std::uint64_t blocks = 0;

  void Add(std::uint32_t count) {
    minimum = std::min(minimum, count);
    maximum = std::max(maximum, count);
    sum += count;
    ++blocks;
  }
  std::string Text() const {
    const std::uint64_t average = sum == 0 ? 0 : sum / blocks;
    return Row(pattern, static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum), average);
  }
};

std::int32_t Write_SATA_STD_PECounts(CDiskSataVarnexBase& disk, const std::wstring& filePath,
                                     const std::vector<std::uint32_t>& counts) {
  std::vector<std::uint32_t> parameters;
  if (disk.GetNandParam(parameters) == 0) {
    WriteLogLine(L"[ERROR] Write_SATA_STD_PECounts : GetNANDParma return FALSE");
    return 0;
  }
  EraseGroup system {L"System,%d,%d,%llu\n"};
  EraseGroup buffer {L"Buffer,%d,%d,%llu\n"};
  EraseGroup user {L"User,%d,%d,%llu\n"};
  const std::uint64_t blocks = std::min<std::uint64_t>(parameters[wire::kNandLogTotBlcks], counts.size());
  for (std::uint64_t i = 0; i < blocks; ++i) {
    if (i < parameters[kNandFirstUserBlock]) {
      system.Add(counts[i]);
    } else if (i >= parameters[kNandFirstUserSlcBlock] && i < parameters[kNandFirstUserTlcBlock]) {
      buffer.Add(counts[i]);
    } else {
      user.Add(counts[i]);
    }
  }
  if (!CreateTextFile(filePath, "GroupName,MIN,MAX,AVG\n" + system.Text() + buffer.Text() + user.Text())) {
    WriteLog(L"[ERROR] Write_SATA_STD_PECounts : Opening file(%s) failed !!!", filePath);
    return 0;
  }
  return 1;
}

}  // namespace

std::int32_t GetSTDFALog_DefectList(CDiskSataVarnexBase& disk, std::int32_t defectType, const std::wstring& filePath,
                                    std::int32_t& count) {
  WriteLog(L"START GetSTDFALog_DefectList : DefectType(%d), FilePath(%s)", defectType, filePath);
  std::vector<std::uint32_t> entries;
  if (disk.GetDefectList(defectType, entries) == 0) return 0;
  count = static_cast<std::int32_t>(entries.size());
  std::string text = "No,Channel,Die,Block\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t entry = entries[i];  // channel, die, then a 16-bit block
    text += Row(L"%d,%d,%d,%d\n", static_cast<std::int32_t>(i), static_cast<std::int32_t>(entry & 0xFF),
                static_cast<std::int32_t>((entry >> 8) & 0xFF), static_cast<std::int32_t>(entry >> 16));
  }
  if (!CreateTextFile(filePath, text)) {
    WriteLog(L"[ERROR]GetSTDFALog_DefectList : Opening the file(%s) failed!!", filePath);
    return 0;
  }
  return 1;
}

// Both logs are read before the file is written: a log that cannot be read fails the
// export and leaves no file, since an unread log must not pass for a drive without errors.
std::int32_t GetSTDFALog_ErrLogs(CDiskSataVarnexBase& disk, const std::wstring& filePath) {
  bool complete = true;
  std::vector<std::uint32_t> programErase;
  if (disk.GetPEErrorLog(programErase) == 0) {
    WriteLogLine(L"[ERROR]GetSTDFALog_ErrLogs :  GetPEErrorLog() return FALSE !!!");
    complete = false;
  }
  std::vector<std::uint32_t> read;
  if (disk.GetReadErrorLog(read) == 0) {
    WriteLogLine(L"[ERROR]GetSTDFALog_ErrLogs :  GetReadErrorLog() return FALSE !!!");
    complete = false;
  }
  if (!complete) return 0;
  const auto peEntries = LogEntries(programErase, wire::kProgramEraseLogEntryWords);
  const auto readEntries = LogEntries(read, wire::kReadErrorLogEntryWords);

  std::string text = "No,Error Type,Channel,Die,Block,Page,STATUS,ISRType\n";
  std::uint32_t number = 0;
  const auto add = [&](const wchar_t* pattern, std::span<const std::uint32_t> entry, std::size_t status) {
    text += Row(pattern, number++, entry[kChannel], entry[kDie], entry[kBlock], entry[kPage], entry[status],
                entry[kIsrType]);
  };
  for (const auto& entry : peEntries) {
    if (entry[kKind] == 2 || entry[kKind] == 4) {
      add(L"%u,Program,%u,%u,%u,%u,0x%x,%d\n", entry, kProgramEraseStatus);
    }
  }
  for (const auto& entry : readEntries) add(L"%u,Read,%u,%u,%u,%u,0x%x,%u\n", entry, kReadStatus);
  for (const auto& entry : peEntries) {
    if (entry[kKind] == 3 || entry[kKind] == 5) add(L"%u,Erase,%u,%u,%u,%u,0x%x,%u\n", entry, kProgramEraseStatus);
  }
  if (!CreateTextFile(filePath, text)) {
    WriteLog(L"[ERROR]GetSTDFALog_ErrLogs : Opening the file(%s) failed!!", filePath);
    return 0;
  }
  return 1;
}

std::int32_t GetSTDFALog_PECount(CDiskSataVarnexBase& disk, const std::wstring& filePath) {
  std::vector<std::uint32_t> counts;
  if (disk.GetPECount(counts) == 0) return 0;
  return Write_SATA_STD_PECounts(disk, filePath, counts);
}

}  // namespace flox::diagnostics
