#include "disk/DiskSataBase.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "ata/AtaCommands.h"
#include "disk/CommandAddress.h"
#include "disk/IdentifyFacts.h"
#include "disk/MicrocodeSegments.h"
#include "disk/PpidField.h"
#include "disk/SmartPage.h"
#include "log/LogFile.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/wire/Identify.h"

namespace flox {
namespace {

constexpr std::int32_t kCommonCustomerCode = 6;
constexpr std::uint32_t kSectorSize = 512;

// Executes a data-in command addressed to the disk and copies the first out.size() bytes
// of its data into out. False when the command fails or returns less.
bool ReadInto(CSataCmd& command, const CDiskModel& disk, std::span<std::uint8_t> out) {
  AddressCommand(command, disk);
  if (command.Execute() == 0) return false;
  std::uint32_t length = 0;
  const std::uint8_t* data = command.GetDataBuffer(length);
  if (data == nullptr || length < out.size()) return false;
  std::copy_n(data, out.size(), out.begin());
  return true;
}

void PrepareLogCommand(CSataCmd& command) {
  command.SetLbaLow(kPpidLogAddress);  // log address; page 0, features 0
  command.SetSectorCount(1, 1);
}

}  // namespace

bool CDiskSataBase::GetIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
  CSataAtaIdentify command;
  std::vector<std::uint8_t> identify(kSectorSize);
  if (!ReadInto(command, *this, identify)) return false;
  buffer = std::move(identify);
  length = static_cast<std::int32_t>(kSectorSize);
  return true;
}

bool CDiskSataBase::ReadFirmwareRevision(std::wstring& revision) {
  std::vector<std::uint8_t> page;
  std::int32_t length = 0;
  if (!GetIdentify(page, length) || page.size() < platform::wire::kIdentifyPageSize) return false;
  revision = AtaFirmwareRevision(IdentifyPage(page.data(), platform::wire::kIdentifyPageSize));
  return true;
}

bool CDiskSataBase::GetSMARTData(std::vector<std::uint8_t>& smart, std::int32_t& smartLength,
                                 std::vector<std::uint8_t>& thresholds, std::int32_t& thresholdsLength) {
  std::vector<std::uint8_t> data(kSmartPageSize);
  CSataAtaSMARTReadData readData;
  if (!ReadInto(readData, *this, data)) return false;
  SwapSmartDataWords(std::span<std::uint8_t, kSmartPageSize>(data));

  std::vector<std::uint8_t> limits(kSmartPageSize);
  CSataAtaSMARTThreshHoldData readThresholds;
  if (!ReadInto(readThresholds, *this, limits)) {
    smartLength = 0;
    return false;
  }
  smart = std::move(data);
  smartLength = static_cast<std::int32_t>(kSmartPageSize);
  thresholds = std::move(limits);
  thresholdsLength = static_cast<std::int32_t>(kSmartPageSize);
  return true;
}

std::int32_t CDiskSataBase::ReadSMARTBuffers(std::span<std::uint8_t, kSmartPageSize> smart,
                                             std::span<std::uint8_t, kSmartPageSize> thresholds) {
  CSataAtaSMARTReadData readData;
  ReadInto(readData, *this, smart);
  CSataAtaSMARTThreshHoldData readThresholds;
  ReadInto(readThresholds, *this, thresholds);
  SwapSmartDataWords(smart);
  return 1;
}

// A report is built only from pages the drive really sent: a refused read must not turn
// into rows of whatever the report held before.
bool CDiskSataBase::ReadAndParseSMART(CSataSMARTInfo& info, std::int32_t customerCode) {
  std::array<std::uint8_t, kSmartPageSize> smart {};
  std::array<std::uint8_t, kSmartPageSize> thresholds {};
  CSataAtaSMARTReadData readData;
  if (!ReadInto(readData, *this, smart)) return false;
  CSataAtaSMARTThreshHoldData readThresholds;
  if (!ReadInto(readThresholds, *this, thresholds)) return false;
  SwapSmartDataWords(smart);
  std::copy(smart.begin(), smart.end(), info.Data.begin());
  std::copy(thresholds.begin(), thresholds.end(), info.Thresholds.begin());
  info.Parse(customerCode);
  return true;
}

bool CDiskSataBase::GetSMARTInfo(CSataSMARTInfo& info) { return ReadAndParseSMART(info, kCommonCustomerCode); }

bool CDiskSataBase::SendStandByImmediate() {
  CSataStandbyImmediate command;
  AddressCommand(command, *this);
  return command.Execute() != 0;
}

bool CDiskSataBase::SetSecureErase(std::int32_t) {
  LogUnsupported("CDiskSataBase::SetSecureErase");
  return false;
}

bool CDiskSataBase::NORDA_Get_ePPID(std::wstring& ppid) {
  CSataAtaReadLogExt command;
  PrepareLogCommand(command);
  PpidLogPage page {};
  if (!ReadInto(command, *this, page)) return false;
  ppid = platform::AnsiToWide(PpidTextFromLogPage(page));
  return true;
}

bool CDiskSataBase::NORDA_Set_ePPID(const std::wstring& revision) {
  std::wstring current;
  if (!NORDA_Get_ePPID(current)) return false;
  const std::optional<PpidLogPage> page =
      BuildPpidLogPage(platform::WideToAnsi(current), platform::WideToAnsi(revision));
  if (!page) return false;

  CSataAtaWriteLogExt command;
  PrepareLogCommand(command);
  if (!command.WriteData(page->data(), static_cast<std::uint32_t>(page->size()))) return false;
  AddressCommand(command, *this);
  return command.Execute() != 0;
}

std::int32_t CDiskSataBase::UpdateFW(void* progressContext, const std::wstring& firmwarePath,
                                     ProgressFunction progress) {
  if (!platform::FileExists(firmwarePath)) {
    WriteLog(L"[ERROR][CDiskSataBase] %s file doesn't exist!!", firmwarePath);
    return 0;
  }
  // The block offset of a segment travels in 16 bits: a larger file would wrap around and
  // overwrite its own beginning, and an empty one has nothing to send. The size is checked
  // before the file is read, so that a huge file is refused without being held in memory.
  std::vector<std::uint8_t> file;
  const platform::BoundedReadResult read =
      platform::ReadFileOfAtMost(firmwarePath, std::uint64_t {kMicrocodeMaxBlocks} * kMicrocodeBlockSize, file);
  if (read == platform::BoundedReadResult::CannotOpen) {
    WriteLog(L"[ERROR][CDiskSataBase] %s file open failed !!", firmwarePath);
    return 0;
  }
  const std::uint32_t blocks = read == platform::BoundedReadResult::TooLarge
                                   ? kMicrocodeMaxBlocks + 1
                                   : MicrocodeBlockCount(static_cast<std::uint32_t>(file.size()));
  if (!IsSendableMicrocodeBlockCount(blocks)) {
    WriteLog(L"[ERROR][CDiskSataBase] %s file size is not valid for a firmware download !!", firmwarePath);
    return 0;
  }
  std::unique_ptr<std::uint8_t[]> staging = AllocateMicrocodeStaging(blocks);
  if (!staging) {
    WriteLogLine(L"[ERROR][FFU_SataDiskProgress] memalloc failed pByteFWImage == NULL !!");
    return 0;
  }
  const auto total = static_cast<std::int32_t>(blocks);
  if (progress != nullptr) progress(progressContext, total, 0);
  std::copy(file.begin(), file.end(), staging.get());

  const std::int32_t result = SendMicrocodeSegments(
      *this, {staging.get(), static_cast<std::size_t>(blocks) * kMicrocodeBlockSize},
      [&](const MicrocodeSegmentOutcome& segment) {
        if (segment.Result == 0) {
          WriteLog(L"[ERROR] DMC RunCommand Error, Name(%s),Serial(%s),Bin Offset(%d),ErrorCode(%d)", GetModelName(),
                   GetSerialNumber(), segment.Offset, segment.ErrorCode);
        }
        if (progress != nullptr) {
          progress(progressContext, total, static_cast<std::int32_t>(segment.Offset));
        }
      });
  staging.reset();
  if (progress != nullptr) progress(progressContext, total, total);

  if (result != 0) {
    WriteLog(L"[info] FFU Success Name:%s , Serial:%s , FW:%s ", GetModelName(), GetSerialNumber(), firmwarePath);
  } else {
    WriteLog(L"[info] FFU FAILE Name:%s , Serial:%s , FW:%s ", GetModelName(), GetSerialNumber(), firmwarePath);
  }
  return result;
}

}  // namespace flox
