#pragma once
// The maker's vendor-unique NVMe admin commands, as the host interfaces send them and the
// simulated controller answers them. Command dwords not named are 0.
//
//   opcode F2h (data from the controller): dword 12 names what is read, dwords 10, 13 and
//   14 carry its length in dwords and its arguments;
//   opcode F1h (data to the controller): dword 12 names what is written;
//   opcode F0h (no data): firmware mode, vendor-form Set Features.
// The Quillon controllers use E3h (a sub-code in the first data dword) and E0h.
#include <cstdint>

namespace flox::platform::wire {

inline constexpr std::uint8_t kVuOpcodeNoData = 0xF0;
inline constexpr std::uint8_t kVuOpcodeWrite = 0xF1;
inline constexpr std::uint8_t kVuOpcodeRead = 0xF2;
inline constexpr std::uint8_t kQuillonOpcodeSetFeature = 0xE0;
inline constexpr std::uint8_t kQuillonOpcodeVendor = 0xE3;

// Dword 12 of the F2h reads.
inline constexpr std::uint32_t kVuReadFwParameters = 0x7040;
inline constexpr std::uint32_t kVuReadEraseCount = 0x7050;
inline constexpr std::uint32_t kVuReadDefectMap = 0x7051;
inline constexpr std::uint32_t kVuReadBlock = 0x7020;
inline constexpr std::uint32_t kVuReadLog = 0x7070;
inline constexpr std::uint32_t kVuSetVendorMode = 0x7100;  // dword 13: 1 on, 0 off
inline constexpr std::uint32_t kVuReadInternalVersion = 0x18010;
inline constexpr std::uint32_t kVuReadBuffer = 0x180B0;
inline constexpr std::uint32_t kVuReadValueTalvex = 0x19040;
inline constexpr std::uint32_t kVuReadValueMorvin = 0x19010;
// Dword 12 of the F0h commands.
inline constexpr std::uint32_t kVuSetFwModeTalvex = 0x15010;
inline constexpr std::uint32_t kVuSetFwModeMorvin = 0x15030;
inline constexpr std::uint32_t kVuSetFeature = 0x13010;
// The maker's vendor log pages (Get Log Page) of the Talvex SMART reports.
inline constexpr std::uint8_t kVuLogSmartC0 = 0xC0;
inline constexpr std::uint8_t kVuLogSmartCA = 0xCA;
inline constexpr std::uint8_t kVuLogSmartDF = 0xDF;
inline constexpr std::uint8_t kVuLogSmartExtension = 0xFE;
// Sub-codes of the Quillon E3h commands.
inline constexpr std::uint32_t kQuillonInternalVersion = 0x1F003;

// The two access values the controller's firmware wants in dwords 13 and 14 before it
// changes its firmware mode, as it leaves the factory (the Morvin controllers check only
// the dword 14 value). The host interfaces take them from configuration.
inline constexpr std::uint32_t kFactoryFwModeAccess13 = 0x4E56A5C3;
inline constexpr std::uint32_t kFactoryFwModeAccess14 = 0x3C5A0F96;

// Firmware parameters the library reads (dword indexes of the parameter table).
inline constexpr std::uint32_t kFwParameterDies = 3;
inline constexpr std::uint32_t kFwParameterCores = 4;
inline constexpr std::uint32_t kFwParameterBlockBits = 10;  // 0: 11-bit block numbers, else 12
inline constexpr std::uint32_t kFwParameterUserEnd = 36;
inline constexpr std::uint32_t kFwParameterBufferEnd = 38;
inline constexpr std::uint32_t kFwParameter59 = 59;
inline constexpr std::uint32_t kFwParameterSystemEnd = 69;

}  // namespace flox::platform::wire
