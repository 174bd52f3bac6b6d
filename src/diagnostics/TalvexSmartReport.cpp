/*
 * Turns raw log pages into "name,value" rows without touching the drive or a file. Two tables
 * describe the rows, giving a name, page, offset, width and value kind for each, and one formatter
 * turns such an entry and a page into text. The standard report draws on several pages and stops
 * at the first row whose page is absent, telling the caller where it stopped. The extended report
 * needs one full page and adds the wafer records after its table. Table order is row order.
 */
#include "diagnostics/TalvexSmartReport.h"

#include <algorithm>
#include <initializer_list>

#include "diagnostics/CsvField.h"
#include "diagnostics/ExportFile.h"
#include "diagnostics/TalvexExportFrame.h"
#include "log/Decimal128.h"

namespace flox {
namespace {

// These names are tied to positions in kSmartReportPages. Reordering that list would make the
// fields read their offsets from the wrong page.
constexpr std::uint8_t kPageSmart = kSmartReportPages[0];
constexpr std::uint8_t kPageC0 = kSmartReportPages[1];
constexpr std::uint8_t kPageDF = kSmartReportPages[2];
constexpr std::uint8_t kPageCA = kSmartReportPages[3];
constexpr std::uint8_t kPageExtension = kExtensionReportPage;

// How a field's bytes become its value text.
enum class Value {
  Signed,      // little-endian number of the width, printed as a signed 32-bit number
  Unsigned,    // the same, printed unsigned
  Decimal128,  // 16 bytes, full decimal
  Int64,       // little-endian number of the width, printed as a signed 64-bit number
  Text,        // the bytes up to the first zero, as a quoted field (diagnostics/CsvField.h)
  Zero,        // a reserved row: always 0
};

// The width is not used for Decimal128, which reads 16 bytes. The page is the key SmartReport
// looks up; ExtensionReport hands over its page directly.
struct Field {
  const char* name;
  std::uint8_t page;
  std::size_t offset;
  std::size_t width;
  Value value;
};

// Formats one field. Numbers go through PageValue, so a number that does not fit in the page comes
// out as 0.
std::string ValueText(std::span<const std::uint8_t> page, const Field& field) {
  switch (field.value) {
    // The sign shows only for a full 4-byte value: 0xFFFFFFFF prints as -1 here and as 4294967295
    // when Unsigned. A 1-, 2- or 3-byte value has zeros above it and stays positive.
    case Value::Signed: return std::to_string(static_cast<std::int32_t>(PageValue(page, field.offset, field.width)));
    case Value::Unsigned: return std::to_string(static_cast<std::uint32_t>(PageValue(page, field.offset, field.width)));
    // The low 8 bytes come first in the page and are passed first.
    case Value::Decimal128: return Decimal128(PageValue(page, field.offset, 8), PageValue(page, field.offset + 8, 8));
    // Only an 8-byte field can turn negative; the 4-, 6- and 7-byte ones cannot reach the sign
    // bit.
    case Value::Int64: return std::to_string(static_cast<std::int64_t>(PageValue(page, field.offset, field.width)));
    case Value::Text: {
      // This case works with iterators and not through PageValue, so it needs its own bounds
      // check. Text that does not fit gives an empty quoted field.
      if (field.offset + field.width > page.size()) return diagnostics::QuoteLeft("");
      const auto first = page.begin() + static_cast<std::ptrdiff_t>(field.offset);
      const auto last = first + static_cast<std::ptrdiff_t>(field.width);
      // When no zero is found, last is returned and the full width is used. A 3-byte field holding
      // 41 42 00 gives AB.
      return diagnostics::QuoteLeft(std::string(first, std::find(first, last, 0)));
    }
    case Value::Zero: return "0";
  }
  return "0";
}

// The rows of the SMART report, in order.
std::vector<Field> SmartFields() {
  // The order matters beyond layout: the report stops at the first field whose page is absent, so
  // it decides which rows come before the gap.
  std::vector<Field> fields = {
      {"Critical Warning", kPageSmart, 0, 1, Value::Signed},
      {"Composite Temperature", kPageSmart, 1, 2, Value::Signed},
      {"Available Spare", kPageSmart, 3, 1, Value::Signed},
      {"Available Spare Threshold", kPageSmart, 4, 1, Value::Signed},
      {"Percentage Used", kPageSmart, 5, 1, Value::Signed},
  };
  const char* counters[] = {"Data Units Read",
                            "Data Units Written",
                            "Host Read Commands",
                            "Host Write Commands",
                            "Controller Busy Time",
                            "Power Cycles",
                            "Power On Hours",
                            "Unsafe Shutdowns",
                            "Media & Data Integrity Errors",
                            "Number of Error Information Log Entries"};
  // The ten counters cover bytes 32 to 191, and the 4-byte times follow at 192.
  for (std::size_t i = 0; i < std::size(counters); ++i) {
    fields.push_back({counters[i], kPageSmart, 32 + 16 * i, 16, Value::Decimal128});
  }
  fields.push_back({"Warning Composite Temperature Time", kPageSmart, 192, 4, Value::Signed});
  fields.push_back({"Critical Composite Temporature Time", kPageSmart, 196, 4, Value::Signed});
  static const char* const kSensors[] = {
      "Temporature Sensor Temperature(TST) 1", "Temporature Sensor Temperature(TST) 2",
      "Temporature Sensor Temperature(TST) 3", "Temporature Sensor Temperature(TST) 4",
      "Temporature Sensor Temperature(TST) 5", "Temporature Sensor Temperature(TST) 6",
      "Temporature Sensor Temperature(TST) 7", "Temporature Sensor Temperature(TST) 8"};
  // Eight 2-byte sensors cover bytes 200 to 215.
  for (std::size_t i = 0; i < std::size(kSensors); ++i) {
    fields.push_back({kSensors[i], kPageSmart, 200 + 2 * i, 2, Value::Signed});
  }
  // Fields here are packed without alignment: ECC Iterations takes bytes 17 to 32 of its page, and
  // the next field starts at 33. The last five rows return to the SMART page and split its bytes
  // 160 to 175, which the Media & Data Integrity Errors row above prints as a single number.
  const std::vector<Field> rest = {
      {"Controller Data Units Written", kPageC0, 0, 16, Value::Decimal128},
      {"Super Capacitor", kPageC0, 16, 1, Value::Signed},
      {"ECC Iterations", kPageC0, 17, 16, Value::Decimal128},
      {"Supported Features (N/A)", kPageC0, 33, 1, Value::Signed},
      {"Temperature Throttling", kPageC0, 34, 7, Value::Int64},
      {"Power Consumption (255 = can not be measured)", kPageC0, 41, 1, Value::Signed},
      {"Wear Range Delta", kPageC0, 42, 1, Value::Signed},
      {"Unaligned I/O", kPageC0, 43, 6, Value::Int64},
      {"Mapped LBAs", kPageC0, 49, 4, Value::Int64},
      {"Program Fail Count", kPageC0, 53, 1, Value::Signed},
      {"Erase Fail Count", kPageC0, 54, 1, Value::Signed},
      {"Reserved", 0, 0, 0, Value::Zero},
      {"ThermalThrottlingThresholdPS1", kPageC0, 489, 2, Value::Signed},
      {"ThermalThrottlingThresholdPS2", kPageC0, 491, 2, Value::Signed},
      {"Upper Case Characters", kPageDF, 0, 3, Value::Text},
      {"Reserved", 0, 0, 0, Value::Zero},
      {"Manufacturing 8S bar-code", kPageDF, 20, 30, Value::Text},
      {"Supplier Model Number", kPageDF, 50, 30, Value::Text},
      {"Supplier Serial Number", kPageDF, 80, 30, Value::Text},
      {"Current 8S label", kPageDF, 110, 30, Value::Text},
      {"Reserved", 0, 0, 0, Value::Zero},
      {"NAND Written (i.e. \"1\" = 512000 bytes)", kPageDF, 224, 16, Value::Decimal128},
      {"The total number of LCRC/ECRC errors and other run-time link errors", kPageDF, 240, 4, Value::Signed},
      {"SLC buffer written (i.e. \"1\"=512000 bytes)", kPageDF, 244, 16, Value::Decimal128},
      {"Reserved", 0, 0, 0, Value::Zero},
      {"Re-Assigned Sector Count", kPageCA, 0, 1, Value::Signed},
      {"Program Fail Count (Worst Case)", kPageCA, 1, 1, Value::Signed},
      {"Program Fail Count (SSD Total)", kPageCA, 2, 1, Value::Signed},
      {"Erase Fail Count (Worst Case)", kPageCA, 3, 1, Value::Signed},
      {"Erase Fail Count (SSD Total)", kPageCA, 4, 1, Value::Signed},
      {"Wear Leveling Count", kPageCA, 5, 1, Value::Signed},
      {"Used Reserved Block Count (Worst Case)", kPageCA, 6, 1, Value::Signed},
      {"Used Reserved Block Count (SSD Total)", kPageCA, 7, 1, Value::Signed},
      {"Reserved Block Count (SSD Total)", kPageCA, 8, 4, Value::Signed},
      // The five counters inside the 16-byte media and data integrity errors field.
      {"Data integrity Errors - UECC Errors", kPageSmart, 172, 4, Value::Signed},
      {"Data integrity Errors - CRC Checksum Failures", kPageSmart, 168, 4, Value::Signed},
      {"Data Integrity Errors - LBA Tag Mismatches", kPageSmart, 166, 2, Value::Signed},
      {"End-to-End Internal Data Path Errors", kPageSmart, 163, 3, Value::Signed},
      {"NVM Media Integrity Errors", kPageSmart, 160, 3, Value::Signed},
  };
  fields.insert(fields.end(), rest.begin(), rest.end());
  return fields;
}

// The rows of the extended SMART report (page FEh), in order.
std::vector<Field> ExtensionFields() {
  std::vector<Field> fields = {
      {"critical_warning", kPageExtension, 0, 1, Value::Signed},
      {"temp_cur", kPageExtension, 1, 2, Value::Signed},
      {"available_spare", kPageExtension, 3, 1, Value::Signed},
      {"available_spare_threshold", kPageExtension, 4, 1, Value::Signed},
      {"percentage_used", kPageExtension, 5, 1, Value::Signed},
  };
  // Lays the names end to end from offset, moving on by width after each. In the run at 512 with
  // width 4, the third name is at 520. Inserting a name shifts those after it in the same call,
  // but not the following runs, which state their own start.
  const auto run = [&fields](std::initializer_list<const char*> names, std::size_t offset, std::size_t width,
                             Value value) {
    for (const char* name : names) {
      fields.push_back({name, kPageExtension, offset, width, value});
      offset += width;
    }
  };
  run({"data_units_read", "data_units_written", "host_read_commands", "host_write_commands", "controller_busy_time",
       "power_cycles", "power_on_hours", "unsafe_shutdowns", "media_errors", "num_err_log_entries"},
      32, 16, Value::Decimal128);
  run({"warning_temp_time", "critical_comp_time"}, 192, 4, Value::Signed);
  run({"temp_sensor_1", "temp_sensor_2"}, 200, 2, Value::Signed);
  // Fourteen words cover bytes 512 to 567. They print unsigned, unlike the bad block numbers right
  // after them at 568.
  run({"core_vdd_idx", "core_vdd_value", "interface_error_bcrc", "interface_error_lcrc", "internal_temperature_cur",
       "internal_temperature_min", "internal_temperature_max", "external_temperature_cur", "external_temperature_min",
       "external_temperature_max", "thermal_throttling_0", "thermal_throttling_1", "thermal_throttling_2",
       "thermal_throttling_3"},
      512, 4, Value::Unsigned);
  run({"bad_block_numbers_mbb", "bad_block_numbers_gbb_read", "bad_block_numbers_gbb_program",
       "bad_block_numbers_gbb_erase"},
      568, 4, Value::Signed);
  run({"chipkill_recovery", "chipkill_recovery_pass", "chipkill_recovery_fail", "error_lbas", "write_from_host",
       "written_to_tlc_user", "written_to_slc_buf", "read_from_host", "dummy_write", "data_gc_num", "data_gc_write",
       "valid_num", "invalid_num", "sb_valid", "wl_num", "wl_write"},
      584, 8, Value::Int64);
  run({"ec_map_min", "ec_map_avg", "ec_map_max", "ec_slc_min", "ec_slc_avg", "ec_slc_max", "ec_slc_total", "ec_tlc_min",
       "ec_tlc_avg", "ec_tlc_max", "ec_tlc_total"},
      712, 4, Value::Signed);
  // Bytes 758 and 759 are not read; the 8-byte run below starts at 760 and ends at byte 831, just
  // before the wafer records.
  run({"free_blks_num"}, 756, 2, Value::Signed);
  run({"da_eboos_slc", "da_idec_slc", "da_rdec_slc", "da_reopt_slc", "da_hrr", "da_eboos_tlc", "da_idec_tlc",
       "da_rdec_tlc", "da_reopt_tlc"},
      760, 8, Value::Int64);
  return fields;
}

// The name is written as it stands, without quoting, so a comma in it would split the row into an
// extra column.
std::string FieldRow(std::span<const std::uint8_t> page, const Field& field) {
  return std::string(field.name) + "," + ValueText(page, field) + "\n";
}

}  // namespace

// Takes the pages by their number and walks the field table once. If page C0h is absent, the 25
// rows of the SMART page before it are in the result, and nextRow is "Controller Data Units
// Written".
SmartReportRows SmartReport(const std::map<std::uint8_t, std::vector<std::uint8_t>>& pages) {
  SmartReportRows report;
  for (const Field& field : SmartFields()) {
    // A reserved row belongs to no page.
    if (field.value == Value::Zero) {
      // The empty page is harmless because a Zero field gives its value without reading it.
      report.rows += FieldRow({}, field);
      continue;
    }
    const auto page = pages.find(field.page);
    // Stops instead of skipping the field, so the rows are an unbroken beginning of the report.
    // Whether to use them is left to the caller.
    if (page == pages.end()) {
      report.complete = false;
      report.missingPage = field.page;
      report.nextRow = field.name;
      return report;
    }
    report.rows += FieldRow(page->second, field);
  }
  return report;
}

// Builds the table rows and then the wafer rows. A page that is too short gives an empty string
// and no rows at all.
std::string ExtensionReport(std::span<const std::uint8_t> page) {
  // The wafer loop below indexes the page without checks and relies on this test; its last record
  // ends at byte 832 + 32 * 12 - 1 = 1215.
  if (page.size() < platform::wire::kNvmeDataBytes) return {};
  std::string rows;
  for (const Field& field : ExtensionFields()) rows += FieldRow(page, field);
  // 32 wafer-information records of 12 bytes: controller c = 0, 1, then d = 0 to 15.
  constexpr std::size_t kWaferInfoOffset = 832;
  constexpr std::size_t kWaferInfoBytes = 12;
  for (std::int32_t c = 0; c < 2; ++c) {
    for (std::int32_t d = 0; d < 16; ++d) {
      // The 16 records of c = 1 follow those of c = 0. For c = 1 and d = 3 the index is 19 and the
      // offset 832 + 12 * 19 = 1060.
      const std::size_t at = kWaferInfoOffset + kWaferInfoBytes * static_cast<std::size_t>(16 * c + d);
      const auto byte = [&page, at](std::size_t i) { return static_cast<std::int32_t>(page[at + i]); };
      // The name is a format that must take c, d and the value, in that order.
      const auto row = [&](const wchar_t* name, std::int32_t value) { rows += diagnostics::Row(name, c, d, value); };
      row(L"wafer_info_c%d_%d_ch,%d\n", byte(0));
      row(L"wafer_info_c%d_%d_ce,%d\n", byte(1));
      row(L"wafer_info_c%d_%d_lun,%d\n", byte(2));
      row(L"wafer_info_c%d_%d_wafer_id,%d\n", byte(3));
      row(L"wafer_info_c%d_%d_x,%d\n", byte(4));
      row(L"wafer_info_c%d_%d_y,%d\n", byte(5));
      // The run number is the last byte of the record, after the lot text in bytes 6 to 10.
      row(L"wafer_info_c%d_%d_run_no,%d\n", byte(11));
      // A temporary Field lets ValueText cut the lot text at its first zero and quote it as it
      // does the other text fields. FieldRow does not fit here, because the row name needs c and
      // d.
      const Field lot {"", kPageExtension, at + 6, 5, Value::Text};
      rows += diagnostics::Row(L"wafer_info_c%d_%d_lot_id,%S\n", c, d, ValueText(page, lot));
    }
  }
  return rows;
}

}  // namespace flox
