// The SMART CSV, and the vendor SMART record as CSV and as its raw bytes.
#include <vector>

#include "diagnostics/ExportFile.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "health/SmartAttributeNames.h"
#include "health/SmartInfo.h"
#include "log/Decimal128.h"
#include "log/LogFile.h"
#include "platform/wire/LittleEndian.h"

namespace flox::diagnostics {
namespace {

namespace wire = platform::wire;

// The table starts with 2 bytes that belong to no attribute, so the 30 slots of 12 bytes occupy
// bytes 2 to 361.
constexpr std::size_t kAttributePositions = 30;
constexpr std::size_t kAttributeSize = 12;
constexpr std::uint8_t kTemperatureId = 194;

// Reads a little-endian number by walking from the highest byte down: 34 12 with width 2 becomes
// 0x1234. There is no bounds check, so the caller must know that width bytes are readable; a width
// above 8 would shift the upper bytes out of the result.
std::uint64_t Le(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Writes one row per slot without skipping any, so a slot whose id is 0 still gives a row. Returns
// 1 when the file was written and 0 otherwise.
std::int32_t Write_SATA_STD_SMART(const CSataSMARTInfo& info, std::int32_t customerCode, const std::wstring& filePath) {
  std::string text = "id,name,value,normalized,worst,flag,threshold\n";
  for (std::size_t i = 0; i < kAttributePositions; ++i) {
    // Within a slot, byte 0 is the id, byte 3 the normalized value, byte 4 the worst value, and
    // bytes 5 to 10 the raw value.
    const std::uint8_t* a = info.Data.data() + 2 + kAttributeSize * i;
    const std::int32_t normalized = a[3], worst = a[4], flag = a[2];
    // The threshold table has the same 12-byte slots, with the threshold right after the id. It is
    // matched by position and not by id: for i = 1 it is byte 2 + 12 + 1 = 15.
    const std::int32_t threshold = info.Thresholds[2 + kAttributeSize * i + 1];
    text += Row(L"%d,%s,%I64u,%d,%d,%d,%d\n", static_cast<std::int32_t>(a[0]),
                GetSmartAttributeName(a[0], customerCode), Le(a + 5, 6), normalized, worst, flag, threshold);
    // The raw value of the temperature attribute packs three 16-bit numbers: current, then
    // maximum, then minimum. Raw bytes 23 00 37 00 14 00 give current 35, maximum 55 and minimum
    // 20. They get extra rows with ids 260 to 262, which a one-byte attribute id cannot reach.
    if (a[0] == kTemperatureId) {
      const std::uint8_t* raw = a + 5;
      text += Row(L"260,Temperature (Current),%d,%d,%d,%d,%d\n", static_cast<std::int32_t>(Le(raw, 2)), normalized,
                  worst, flag, threshold);
      // The minimum is the third number of the raw value although its row comes second, hence raw
      // + 4 here and raw + 2 for the maximum.
      text += Row(L"261,Temperature (Min),%d,%d,%d,%d,%d\n", static_cast<std::int32_t>(Le(raw + 4, 2)), normalized,
                  worst, flag, threshold);
      text += Row(L"262,Temperature (Max),%d,%d,%d,%d,%d\n", static_cast<std::int32_t>(Le(raw + 2, 2)), normalized,
                  worst, flag, threshold);
    }
  }
  // The text is complete before the file is touched, so the file is written in a single call.
  if (!CreateTextFile(filePath, text)) {
    WriteLog(L"[ERROR] Write_SATA_STD_SMART : Opening file(%s) failed !!! ", filePath);
    return 0;
  }
  return 1;
}

// The fields of the vendor SMART record: name, offset, width in bytes, and how printed.
enum class Print { Signed, Decimal128, Unsigned64 };
// A field that names no print kind is Signed. The width counts for Signed alone: Decimal128 reads
// 16 bytes and Unsigned64 reads 8, whatever width says.
struct Field {
  std::wstring_view name;
  std::size_t offset;
  std::size_t width;
  Print print = Print::Signed;
};

// Offsets are those of the NVMe SMART-extension page plus the record's 4-byte header;
// the two temperature sensors lie at 206 and 208.
std::vector<Field> ExtensionFields() {
  std::vector<Field> fields {
      {L"critical_warning", 4, 1},          {L"temp_cur", 5, 2},        {L"available_spare", 7, 1},
      {L"available_spare_threshold", 8, 1}, {L"percentage_used", 9, 1},
  };
  const wchar_t* counters[] = {
      L"data_units_read", L"data_units_written", L"host_read_commands", L"host_write_commands", L"controller_busy_time",
      L"power_cycles",    L"power_on_hours",     L"unsafe_shutdowns",   L"media_errors",        L"num_err_log_entries"};
  // The counters lie end to end from 36 and finish at byte 195, just before warning_temp_time at
  // 196. The loop bound must match the length of the name array.
  for (std::size_t i = 0; i < 10; ++i) fields.push_back({counters[i], 36 + 16 * i, 16, Print::Decimal128});
  fields.push_back({L"warning_temp_time", 196, 4});
  fields.push_back({L"critical_comp_time", 200, 4});
  fields.push_back({L"temp_sensor_1", 206, 2});
  fields.push_back({L"temp_sensor_2", 208, 2});
  const wchar_t* words[] = {L"core_vdd_idx",
                            L"core_vdd_value",
                            L"interface_error_bcrc",
                            L"interface_error_lcrc",
                            L"internal_temperature_cur",
                            L"internal_temperature_min",
                            L"internal_temperature_max",
                            L"external_temperature_cur",
                            L"external_temperature_min",
                            L"external_temperature_max",
                            L"thermal_throttling_0",
                            L"thermal_throttling_1",
                            L"thermal_throttling_2",
                            L"thermal_throttling_3",
                            L"bad_block_numbers_mbb",
                            L"bad_block_numbers_gbb_read",
                            L"bad_block_numbers_gbb_program",
                            L"bad_block_numbers_gbb_erase"};
  // The 18 words cover bytes 516 to 587, so the next run begins at 588. Adding or removing a name
  // shifts the offsets of the names after it in the same run.
  for (std::size_t i = 0; i < 18; ++i) fields.push_back({words[i], 516 + 4 * i, 4});
  const wchar_t* wide[] = {L"chipkill_recovery",
                           L"chipkill_recovery_pass",
                           L"chipkill_recovery_fail",
                           L"error_lbas",
                           L"write_from_host",
                           L"written_to_tlc_user",
                           L"written_to_slc_buf",
                           L"read_from_host",
                           L"dummy_write",
                           L"data_gc_num",
                           L"data_gc_write",
                           L"valid_num",
                           L"invalid_num",
                           L"sb_valid",
                           L"wl_num",
                           L"wl_write"};
  // Sixteen 8-byte numbers from 588 end at byte 715, where the erase counts take over.
  for (std::size_t i = 0; i < 16; ++i) fields.push_back({wide[i], 588 + 8 * i, 8, Print::Unsigned64});
  const wchar_t* erase[] = {L"ec_map_min",   L"ec_map_avg", L"ec_map_max", L"ec_slc_min", L"ec_slc_avg",  L"ec_slc_max",
                            L"ec_slc_total", L"ec_tlc_min", L"ec_tlc_avg", L"ec_tlc_max", L"ec_tlc_total"};
  for (std::size_t i = 0; i < 11; ++i) fields.push_back({erase[i], 716 + 4 * i, 4});
  // This field has 2 bytes, and bytes 762 and 763 are not read: the 8-byte run after it starts at
  // 764.
  fields.push_back({L"free_blks_num", 760, 2});
  const wchar_t* assist[] = {L"da_eboos_slc", L"da_idec_slc", L"da_rdec_slc", L"da_reopt_slc", L"da_hrr",
                             L"da_eboos_tlc", L"da_idec_tlc", L"da_rdec_tlc", L"da_reopt_tlc"};
  for (std::size_t i = 0; i < 9; ++i) fields.push_back({assist[i], 764 + 8 * i, 8, Print::Unsigned64});
  return fields;
}

// The wafer records follow the last 8-byte field, which ends at byte 835. Two cores of 128 records
// of 12 bytes end at 836 + 3072 = 3908, so the record must have at least that many bytes.
constexpr std::size_t kWaferOffset = 836;
constexpr std::size_t kWaferRecordSize = 12;
constexpr std::size_t kWafersPerCore = 128;

// Reads through bare pointers into the record without checking its size; the caller must have made
// sure that it is long enough.
std::int32_t Write_SATA_STD_SMART_EXTENSION(const std::vector<std::uint8_t>& record, const std::wstring& filePath) {
  std::string text = "name,value\n";
  for (const Field& field : ExtensionFields()) {
    const std::uint8_t* bytes = record.data() + field.offset;
    switch (field.print) {
      case Print::Signed: {
        const std::uint64_t value = Le(bytes, field.width);
        // A 4-byte value with the top bit set prints as negative, so 0xFFFFFFFF gives -1. Narrower
        // values are not sign-extended: 0xFFFF in a 2-byte field prints as 65535.
        text += Row(L"%s,%d\n", field.name,
                    field.width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value))
                                     : static_cast<std::int32_t>(value));
        break;
      }
      // The low half of the 16-byte counter comes first in the record and is passed first.
      case Print::Decimal128: text += Row(L"%s,%S\n", field.name, Decimal128(Le(bytes, 8), Le(bytes + 8, 8))); break;
      case Print::Unsigned64: text += Row(L"%s,%I64u\n", field.name, Le(bytes, 8)); break;
    }
  }
  static constexpr const wchar_t* kWaferRows[] = {L"ch", L"ce", L"lun", L"wafer_id", L"x", L"y"};
  for (std::int32_t c = 0; c < 2; ++c) {
    for (std::int32_t d = 0; d < static_cast<std::int32_t>(kWafersPerCore); ++d) {
      // The records of core 1 follow the 128 of core 0. For c = 1 and d = 2 the index is 130 and
      // the offset 836 + 12 * 130 = 2396.
      const std::uint8_t* wafer = record.data() + kWaferOffset + kWaferRecordSize * (kWafersPerCore * c + d);
      // Only the first 6 of the 12 bytes are printed, one row for each.
      for (std::size_t b = 0; b < 6; ++b) {
        text += Row(L"wafer_info_c%d_%d_%s,%d\n", c, d, kWaferRows[b], static_cast<std::int32_t>(wafer[b]));
      }
    }
  }
  if (!CreateTextFile(filePath, text)) {
    WriteLog(L"[ERROR] Write_SATA_STD_SMART_EXTENSION : Opening file(%s) failed !!!", filePath);
    return 0;
  }
  return 1;
}

}  // namespace

// The customer code of the disk goes along because the attribute names depend on it. When the
// SMART data cannot be read, no file is written.
std::int32_t GetSTDFALog_SMART(CDiskSataVarnexBase& disk, const std::wstring& filePath) {
  CSataSMARTInfo info;
  if (!disk.GetSMARTInfo(info)) {
    WriteLogLine(L"[ERROR] GetSTDFALog_SMART : GetSMARTInfo retrun FALSE !!!");
    return 0;
  }
  return Write_SATA_STD_SMART(info, disk.GetCustomerCode(), filePath);
}

std::int32_t GetSTDFALog_SMART_EXTENSION(CDiskSataVarnexBase& disk, const std::wstring& filePath) {
  std::vector<std::uint8_t> record;
  // The writer indexes at fixed offsets, so a short record has to be turned away here, before it
  // is passed on.
  if (disk.GetVarnexSMARTLog(record) == 0 || record.size() < wire::kVarnexSmartRecordSize) return 0;
  return Write_SATA_STD_SMART_EXTENSION(record, filePath);
}

std::int32_t GetSTDFALog_SMART_EXTENSION_BIN(CDiskSataVarnexBase& disk, const std::wstring& filePath) {
  std::vector<std::uint8_t> record;
  if (disk.GetVarnexSMARTLog(record) == 0 || record.size() < wire::kVarnexSmartRecordSize) return 0;
  // A longer record is cut to the fixed size, so a dump has the same length whatever the read
  // returned. The check above guarantees that first() has enough bytes.
  if (!CreateRawFile(filePath, std::span(record).first(wire::kVarnexSmartRecordSize))) {
    WriteLog(L"[ERROR] GetSTDFALog_SMART_EXTENSION_BIN : Opening file(%s) failed !!!", filePath);
    return 0;
  }
  return 1;
}

}  // namespace flox::diagnostics
