// The QX301's UART log and threshold-voltage distribution.
#include <vector>

#include "diagnostics/ExportFile.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"

namespace flox::diagnostics {
namespace {

constexpr std::int32_t kMlcMode = 1;
constexpr std::int32_t kDefaultReadStep = 3;

const wchar_t* ModeName(std::int32_t mode) {
  switch (mode) {
    case 0: return L"SLC";
    case kMlcMode: return L"MLC";
    case 2: return L"TLC";
    default: return L"UNKNOWN";
  }
}

// One block's distribution: the header with one column per word line, then one row per
// read step. table holds the counts step by step, word line by word line.
std::string PrintDistribution(CDiskSataVarnexQX301& disk, const VthRequest& block, std::int32_t readStep,
                              const std::vector<std::uint32_t>& table) {
  const std::int32_t wordLines = block.LastWordLine - block.FirstWordLine + 1;
  std::string text = "CH,CE,LUN,Block,Vt[V],Bias";
  for (std::int32_t wl = block.FirstWordLine; wl <= block.LastWordLine; ++wl) {
    text += Row(L",L-WL%03d_S%d", wl / 4, wl % 4);
  }
  text += '\n';
  for (std::size_t row = 0; (row + 1) * static_cast<std::size_t>(wordLines) <= table.size(); ++row) {
    const auto step = static_cast<std::int32_t>(row) * readStep;
    std::int32_t voltage = 0;
    disk.GetVthVoltage(step, voltage);
    text += Row(L"%d,%2d,%3d,%5d,%d,%d", block.Channel, block.Ce, block.Lun, block.FirstBlock, voltage, step);
    for (std::int32_t wl = 0; wl < wordLines; ++wl) text += Row(L",%u", table[row * wordLines + wl]);
    text += '\n';
  }
  return text;
}

void Report(ProgressFunction progress, void* context, std::int32_t total, std::int32_t done) {
  if (progress != nullptr) progress(context, total, done);
}

}  // namespace

std::int32_t GetUARTLog(CDiskSataVarnexQX301& disk, const std::wstring& filePath, std::int32_t firstPage,
                        std::int32_t lastPage, ProgressFunction progress, void* context) {
  if (!disk.EnableVendorMode()) return 0;
  const std::int32_t total = lastPage - firstPage > 0 ? lastPage - firstPage : 1;
  Report(progress, context, total, 0);
  bool complete = true;
  std::int32_t done = 0;
  // The pages are gathered and written once at the end, so the file is never appended to
  // by name while the drive is read (a link swapped in meanwhile would take the rest).
  std::vector<std::uint8_t> text;
  for (std::int64_t page = firstPage; page <= lastPage; ++page) {
    std::vector<std::uint8_t> data;
    if (disk.ReadPage(static_cast<std::int32_t>(page), data) == 0) {
      complete = false;
      break;
    }
    for (const std::uint8_t byte : data) {
      if (byte != 0) text.push_back(byte);
    }
    Report(progress, context, total, ++done);
  }
  Report(progress, context, total, total);
  // The pages read before a refusal are kept; a refusal of the first page leaves no file.
  if (!complete && done == 0) return 0;
  if (!CreateRawFile(filePath, text)) {
    WriteLogLine(L"[ERROR] GetUARTLog file opening failed !!");
    return 0;
  }
  return complete ? 1 : 0;
}

std::int32_t GetVthInfo(CDiskSataVarnexQX301& disk, VthRequest& request, ProgressFunction progress, void* context) {
  if (request.CellMode == kMlcMode) {
    WriteLogLine(L"[ERROR] QX301 doesn't support the MLC mode");
    return 0;
  }
  if (!disk.EnableVendorMode()) {
    WriteLogLine(L"Enable VuCmd failed!!");
    return 0;
  }
  const std::int32_t readStep = request.ReadStep == 0 ? kDefaultReadStep : request.ReadStep;
  const std::wstring file =
      !request.ResultFilePath.empty()
          ? request.ResultFilePath
          : DefaultExportPath(FormatText(L"Dist_CH%d_CE%d_LUN%d_BLK%d_WL%d-%d_%s.csv", request.Channel, request.Ce,
                                         request.Lun, request.FirstBlock, request.FirstWordLine, request.LastWordLine,
                                         platform::LocalTimeText("%Y-%m-%d_%H%M%S")));
  request.ResultFilePath = file;
  WriteLog(L"[Start] CH%d CE%d LUN%d BLK%04d-%04d WL%03d-%03d Mode(%s) read_step : %d", request.Channel, request.Ce,
           request.Lun, request.FirstBlock, request.LastBlock, request.FirstWordLine, request.LastWordLine,
           ModeName(request.CellMode), readStep);
  const std::int32_t blocks = request.LastBlock - request.FirstBlock + 1;
  if (blocks < 1 || readStep < 1) return 0;
  Report(progress, context, blocks, 0);
  // The distribution is written once, whole: a sweep that fails on a later block leaves no
  // file, never one that reads as the whole range.
  std::string text;
  for (std::int32_t block = request.FirstBlock; block <= request.LastBlock; ++block) {
    VthRequest one = request;
    one.FirstBlock = one.LastBlock = block;
    std::int32_t maxVth = 0;
    if (disk.GetMaxVth(one, maxVth) == 0) return 0;
    // One row of counts per read step, one count per word line.
    std::vector<std::uint32_t> table;
    for (std::int32_t step = 0; step <= maxVth; step += readStep) {
      std::vector<std::uint32_t> counts;
      if (disk.GetCellCountsOfVth(one, step, counts) == 0) return 0;
      table.insert(table.end(), counts.begin(), counts.end());
    }
    text += PrintDistribution(disk, one, readStep, table);
    Report(progress, context, blocks, block - request.FirstBlock + 1);
  }
  if (!CreateTextFile(file, text)) {
    WriteLog(L"[ERROR] Vth result file(%s) opening failed !!!", file);
    return 0;
  }
  WriteLog(L"[Info] Vth result file(%s) creation success", file);
  return 1;
}

}  // namespace flox::diagnostics
