// The firmware-parameter and device-information CSVs.
#include <algorithm>
#include <vector>

#include "diagnostics/CsvField.h"
#include "diagnostics/DeviceInfoRows.h"
#include "diagnostics/ExportFile.h"
#include "diagnostics/NandParameterNames.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "log/LogFile.h"
#include "platform/wire/LittleEndian.h"

namespace flox::diagnostics {
namespace {

namespace wire = platform::wire;

constexpr std::string_view kIndexHeader = "INDEX,NAME,VALUE(Dec)\n";

std::string TextUpToZero(const std::uint8_t* bytes, std::size_t length) {
  const std::uint8_t* end = std::find(bytes, bytes + length, 0);
  return std::string(bytes, end);
}

// The eight characters of a field of eight 32-bit values, one in the low byte of each.
std::string LowBytesText(const std::uint8_t* bytes) {
  std::string text;
  for (std::size_t i = 0; i < 8; ++i) text.push_back(static_cast<char>(bytes[4 * i]));
  return TextUpToZero(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

std::int32_t GetFWParameterAsCSVFile(CDiskSataVarnexBase& disk, std::wstring& path) {
  std::vector<std::uint32_t> parameters;
  if (const std::int32_t result = disk.GetNandParam(parameters); result == 0) return result;
  const std::wstring file = path.empty() ? DefaultExportPath(L"Temp_FWParam.csv") : path;
  std::string text(kIndexHeader);
  for (std::size_t i = 0; i < kNandParameterNames.size(); ++i) {
    text += Row(L"%d,%s,%u\n", static_cast<std::int32_t>(i), kNandParameterNames[i], parameters[i]);
  }
  if (!CreateTextFile(file, text)) {
    WriteLog(L"[ERROR][GetFWParameterAsCSVFile] File opening(%s) failed !!!!", file);
    return 0;
  }
  path = file;
  return 1;
}

std::int32_t GetFWDeviceInfoAsCSVFile(CDiskSataVarnexBase& disk, std::wstring& path) {
  std::vector<std::uint8_t> block;
  if (disk.GetDeviceInfo(block) == 0) return 0;
  const std::wstring file = path.empty() ? DefaultExportPath(L"Temp_FWDevInfo.csv") : path;
  // The model classes print their numbers signed, the base class unsigned.
  const bool modelClass = dynamic_cast<CDiskSataVarnexQX211*>(&disk) != nullptr;
  const bool qx301 = dynamic_cast<CDiskSataVarnexQX301*>(&disk) != nullptr;
  const std::span<const DeviceInfoRow> rows = qx301 ? DeviceInfoRowsQX301() : DeviceInfoRowsBase();

  std::string text(kIndexHeader);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DeviceInfoRow& row = rows[i];
    const auto index = static_cast<std::int32_t>(i);
    const std::uint8_t* bytes = block.data() + offset;
    switch (row.kind) {
      case DeviceInfoRowKind::Text:
        text += Row(L"%d,%s,%S\n", index, row.name, QuoteLeft(TextUpToZero(bytes, row.size)));
        break;
      case DeviceInfoRowKind::CustomerCode:
        text += Row(L"%d,%s,%s\n", index, row.name, disk.GetCustomerCodeName());
        break;
      case DeviceInfoRowKind::Password: text += Row(L"%d,%s,\n", index, row.name); break;
      case DeviceInfoRowKind::WideText:
        text += Row(L"%d,%s,%S\n", index, row.name, QuoteLeft(LowBytesText(bytes)));
        break;
      case DeviceInfoRowKind::Number: {
        const std::uint32_t value = wire::ReadLe32(bytes);
        text += modelClass ? Row(L"%d,%s,%d\n", index, row.name, static_cast<std::int32_t>(value))
                           : Row(L"%d,%s,%u\n", index, row.name, value);
        break;
      }
    }
    offset += row.size;
  }
  if (!CreateTextFile(file, text)) {
    WriteLog(L"[ERROR][GetFWDeviceInfoAsCSVFile] File opening(%s) failed !!!!", file);
    return 0;
  }
  path = file;
  return 1;
}

}  // namespace flox::diagnostics
