#include "disk/DiskSataVarnex.h"

#include <array>

#include "disk/AtaIdentityText.h"
#include "disk/VarnexVendorExchange.h"
#include "log/LogFile.h"
#include "platform/TextCodec.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/VarnexVendor.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kNoArgument = 0;
constexpr std::size_t kSerialNumberLength = 20;
constexpr std::size_t kModelNumberLength = 40;
// Read steps of the QX301 threshold-voltage sweep are this far apart, from 0 V.
constexpr std::int32_t kVthStepMillivolts = 10;

std::vector<std::uint32_t> WordsOf(std::span<const std::uint8_t> bytes, std::size_t count) {
  std::vector<std::uint32_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = wire::ReadLe32(bytes.data() + 4 * i);
  return words;
}

// Position of VU_OEM_CUSTOMER in the device-information block: after the 8-byte firmware
// revision and three 32-bit rows.
constexpr std::size_t kDeviceInfoCustomerOffset = 20;

}  // namespace

CDiskSataVarnexBase::CDiskSataVarnexBase() { OemFlag = 1; }

std::wstring CDiskSataVarnexBase::GetInternalFWVersion() {
  std::array<std::uint8_t, wire::kVendorPageSize> page {};
  const std::array<std::uint32_t, 1> arguments {kNoArgument};
  if (!VendorRead(wire::kVuInternalVersion.code, arguments, page)) return {};
  std::string text;
  for (const std::uint8_t byte : page) {
    if (byte == 0) break;
    text.push_back(static_cast<char>(byte));
  }
  return platform::AnsiToWide(text);
}

bool CDiskSataVarnexBase::VendorRead(std::uint32_t code, std::span<const std::uint32_t> arguments,
                                     std::span<std::uint8_t> result) {
  return EnableVendorMode() && VarnexVendorExchange(*this).Read(code, arguments, result);
}

bool CDiskSataVarnexBase::VendorReadList(std::uint32_t code, std::uint32_t argument,
                                         std::vector<std::uint32_t>& words) {
  return EnableVendorMode() && VarnexVendorExchange(*this).ReadList(code, argument, words);
}

std::int32_t CDiskSataVarnexBase::UpdateCustomerCode() {
  std::vector<std::uint8_t> block;
  if (GetDeviceInfo(block) == 0 || block.size() < kDeviceInfoCustomerOffset + 4) return 0;
  const std::uint32_t code = platform::wire::ReadLe32(block.data() + kDeviceInfoCustomerOffset);
  SetCustomerCode(static_cast<std::int32_t>(code));
  return 1;
}

bool CDiskSataVarnexBase::GetSMARTInfo(CSataSMARTInfo& info) { return ReadAndParseSMART(info, GetCustomerCode()); }

bool CDiskSataVarnexBase::EnableVendorMode() {
  if (VarnexVendorExchange(*this).EnableVendorMode(enableCode_, vendorModeKey_)) return true;
  WriteLogLine(L"SATA Enable VuCmd Failed !!!");
  return false;
}

std::int32_t CDiskSataVarnexBase::SetUartLogMode(std::int32_t) {
  LogUnsupported("CDiskSataVarnexBase::SetUartLogMode");
  return 0;
}

std::int32_t CDiskSataVarnexBase::SetUartLogFlushBuffers() {
  LogUnsupported("CDiskSataVarnexBase::SetUartLogFlushBuffers");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetUartLogNandConfig(std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetUartLogNandConfig");
  return 0;
}

std::int32_t CDiskSataVarnexBase::ReadPage(std::int32_t, std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::ReadPage");
  return 0;
}

std::int32_t CDiskSataVarnexBase::PrintDistribution(VthRequest&, std::span<const std::uint32_t>) {
  LogUnsupported("CDiskSataVarnexBase::PrintDistribution");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetReadBiasOfCellVth(const VthRequest&, std::int32_t, std::int32_t&) {
  LogUnsupported("CDiskSataVarnexBase::GetReadBiasOfCellVth");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetCellCountsOfVth(const VthRequest&, std::int32_t, std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetCellCountsOfVth");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetMaxVth(const VthRequest&, std::int32_t&) {
  LogUnsupported("CDiskSataVarnexBase::GetMaxVth");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetVarnexSMARTLog(std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetVarnexSMARTLog");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetNandParam(std::vector<std::uint32_t>& parameters) {
  std::array<std::uint8_t, wire::kVendorPageSize> page {};
  const std::array<std::uint32_t, 1> arguments {kNoArgument};
  if (!VendorRead(wire::kVuNandParameters.code, arguments, page)) return 0;
  parameters = WordsOf(page, wire::kNandParameterCount);
  return 1;
}

std::int32_t CDiskSataVarnexBase::GetDefectList(std::int32_t defectType, std::vector<std::uint32_t>& entries) {
  return VendorReadList(wire::kVuDefectList.code, static_cast<std::uint32_t>(defectType), entries) ? 1 : 0;
}

std::int32_t CDiskSataVarnexBase::GetPEErrorLog(std::vector<std::uint32_t>& dwords) {
  return VendorReadList(wire::kVuProgramEraseLog.code, kNoArgument, dwords) ? 1 : 0;
}

std::int32_t CDiskSataVarnexBase::GetReadErrorLog(std::vector<std::uint32_t>& dwords) {
  return VendorReadList(wire::kVuReadErrorLog.code, kNoArgument, dwords) ? 1 : 0;
}

std::int32_t CDiskSataVarnexBase::GetPECount(std::vector<std::uint32_t>& counts) {
  return VendorReadList(wire::kVuEraseCountRead.code, kNoArgument, counts) ? 1 : 0;
}

// The drive takes one count per block of its NAND. A list of another length belongs to
// another drive or was cut short, and writing it would give blocks counts that are not
// theirs (or zero), so it is refused before anything is written.
std::int32_t CDiskSataVarnexBase::SetPECounts(std::span<const std::uint32_t> counts) {
  constexpr const char* kName = "CDiskSataVarnexBase::SetPECounts";
  if (counts.empty()) {
    WriteLog(L"[ERROR][%S-%d] Check Erasecount(%d)", kName, 411, static_cast<std::int32_t>(counts.size()));
    return 0;
  }
  std::vector<std::uint32_t> parameters;
  if (GetNandParam(parameters) == 0) return 0;
  const std::uint64_t blocks = parameters[wire::kNandLogTotBlcks];
  const std::uint64_t pages = (4 * blocks + wire::kVendorPageSize - 1) / wire::kVendorPageSize;
  if (pages == 0 || pages > wire::kVendorMaxPages) {
    WriteLog(L"[ERROR][%S] The drive reports %u blocks (LogTotBlcks): no erase-count write fits that", kName,
             static_cast<std::uint32_t>(blocks));
    return 0;
  }
  if (counts.size() != blocks) {
    WriteLog(L"[ERROR][%S-%d] Check Erasecount(%d)", kName, 411, static_cast<std::int32_t>(counts.size()));
    WriteLog(L"[ERROR][%S] %u erase counts for a drive of %u blocks: nothing was written", kName,
             static_cast<std::uint32_t>(counts.size()), static_cast<std::uint32_t>(blocks));
    return 0;
  }
  if (!EnableVendorMode()) return 0;
  std::vector<std::uint8_t> data;
  try {
    data.assign(pages * wire::kVendorPageSize, 0);
  } catch (const std::bad_alloc&) {
    WriteLog(L"[ERROR][%S-%d] Buffer memory allocation failed!!!", "CDiskSataVarnexBase::SetPECounts", 437);
    return 0;
  }
  const std::size_t fit = std::min<std::size_t>(counts.size(), data.size() / 4);
  for (std::size_t i = 0; i < fit; ++i) wire::WriteLe32(data.data() + 4 * i, counts[i]);
  return VarnexVendorExchange(*this).Write(wire::kVuEraseCountWrite.code, {}, data) ? 1 : 0;
}

std::int32_t CDiskSataVarnexBase::ChangeSerialNumber(const std::wstring& serialNumber) {
  return ChangeIdentityText("CDiskSataVarnexBase::ChangeSerialNumber", 2332, "serial number", GetSerialNumber(),
                            serialNumber, kSerialNumberLength, wire::kVuChangeSerial.code);
}

std::int32_t CDiskSataVarnexBase::ChangeModelNumber(const std::wstring& modelNumber) {
  return ChangeIdentityText("CDiskSataVarnexBase::ChangeModelNumber", 2373, "ModelName", GetModelName(), modelNumber,
                            kModelNumberLength, wire::kVuChangeModel.code);
}

std::int32_t CDiskSataVarnexBase::ChangeIdentityText(const char* qualifiedName, std::int32_t line, const char* what,
                                                     const std::wstring& oldText, const std::wstring& newText,
                                                     std::size_t length, std::uint32_t code) {
  WriteLog(L"[INFO][%S-%d] Disks %S(%s) will be changed to (%s)", qualifiedName, line, what, oldText, newText);
  if (!EnableVendorMode()) return 0;
  const std::string text = AtaIdentityText(platform::WideToAnsi(newText), length);
  const std::array<std::uint32_t, 1> arguments {kNoArgument};
  return VarnexVendorExchange(*this).Run(code, arguments,
                                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
             ? 1
             : 0;
}

std::int32_t CDiskSataVarnexBase::SetVendorModeKey(std::uint32_t key) {
  vendorModeKey_ = key;
  return 1;
}

std::int32_t CDiskSataVarnexBase::GetDeviceInfo(std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> page(wire::kDeviceInfoSize);
  const std::array<std::uint32_t, 1> arguments {kNoArgument};
  if (!VendorRead(wire::kVuDeviceInfo.code, arguments, page)) return 0;
  block = std::move(page);
  return 1;
}

std::int32_t CDiskSataVarnexBase::GetVthVoltage(std::int32_t, std::int32_t&) {
  LogUnsupported("CDiskSataVarnexBase::GetVthVoltage");
  return 0;
}

std::wstring CDiskSataVarnexBootMode::GetInternalFWVersion() { return L"UNKNOWN"; }

std::int32_t CDiskSataVarnexBootMode::UpdateCustomerCode() {
  LogUnsupported("CDiskSataVarnexBootMode::UpdateCustomerCode");
  return 0;
}

std::int32_t CDiskSataVarnexQX301::ReadPage(std::int32_t page, std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes(wire::kUartPageSize);
  const std::array<std::uint32_t, 1> arguments {static_cast<std::uint32_t>(page)};
  if (!VarnexVendorExchange(*this).Read(wire::kVuUartPage.code, arguments, bytes)) return 0;
  data = std::move(bytes);
  return 1;
}

std::int32_t CDiskSataVarnexQX301::GetMaxVth(const VthRequest& request, std::int32_t& maxVth) {
  std::array<std::uint8_t, wire::kVendorPageSize> page {};
  const std::array<std::uint32_t, 2> arguments {
      wire::VthAddress(request.Channel, request.Ce, request.Lun, request.CellMode),
      static_cast<std::uint32_t>(request.FirstBlock)};
  if (!VarnexVendorExchange(*this).Read(wire::kVuVthMax.code, arguments, page)) return 0;
  const std::uint32_t steps = wire::ReadLe32(page.data());
  if (steps > static_cast<std::uint32_t>(wire::kVthMaxReadStep)) {
    WriteLog(L"[ERROR] The drive reports %u Vth read steps: not a plausible answer", steps);
    return 0;
  }
  maxVth = static_cast<std::int32_t>(steps);
  return 1;
}

std::int32_t CDiskSataVarnexQX301::GetCellCountsOfVth(const VthRequest& request, std::int32_t step,
                                                      std::vector<std::uint32_t>& counts) {
  const std::int64_t wordLines = std::int64_t {request.LastWordLine} - request.FirstWordLine + 1;
  if (wordLines < 1 || wordLines > wire::kVthMaxWordLinesPerRead || request.FirstWordLine < 0 ||
      request.LastWordLine > wire::kVthMaxWordLine) {
    WriteLog(L"[ERROR] Vth word lines %d-%d cannot be read", request.FirstWordLine, request.LastWordLine);
    return 0;
  }
  std::array<std::uint8_t, wire::kVendorPageSize> page {};
  const std::array<std::uint32_t, 4> arguments {
      wire::VthAddress(request.Channel, request.Ce, request.Lun, request.CellMode),
      static_cast<std::uint32_t>(request.FirstBlock), static_cast<std::uint32_t>(step),
      wire::VthWordLines(request.FirstWordLine, request.LastWordLine)};
  if (!VarnexVendorExchange(*this).Read(wire::kVuVthCellCounts.code, arguments, page)) return 0;
  counts = WordsOf(page, static_cast<std::size_t>(wordLines));
  return 1;
}

std::int32_t CDiskSataVarnexQX301::GetVthVoltage(std::int32_t step, std::int32_t& millivolts) {
  millivolts = step * kVthStepMillivolts;
  return 1;
}

// Only the QX301 firmware keeps the vendor SMART record; the older classes refuse it
// before any vendor command goes to the drive.
std::int32_t CDiskSataVarnexQX301::GetVarnexSMARTLog(std::vector<std::uint8_t>& record) {
  if (!EnableVendorMode()) return 0;
  return VarnexVendorExchange(*this).ReadRecord(wire::kVuSmartRecord.code, wire::kVarnexSmartRecordSize, record) ? 1
                                                                                                                 : 0;
}

}  // namespace flox
