#pragma once
// The rows of the device-information block as the device-information CSV reads them, row
// by row from byte 0: most rows one 32-bit value, a few texts or fields of their own
// length.
#include <cstddef>
#include <span>
#include <string_view>

namespace flox::diagnostics {

enum class DeviceInfoRowKind {
  Number,        // one 32-bit value
  Text,          // bytes up to the first zero byte
  CustomerCode,  // 4 bytes skipped; the disk's customer-code name is shown
  Password,      // the drive's security password: its value is never written
  WideText,      // 32 bytes: eight 32-bit values whose low bytes are the characters
};

struct DeviceInfoRow {
  std::wstring_view name;
  DeviceInfoRowKind kind = DeviceInfoRowKind::Number;
  std::size_t size = 4;
};

// 55 rows: the maker base class, QX211 and QX213.
std::span<const DeviceInfoRow> DeviceInfoRowsBase();
// 63 rows: QX301 and QB301.
std::span<const DeviceInfoRow> DeviceInfoRowsQX301();

}  // namespace flox::diagnostics
