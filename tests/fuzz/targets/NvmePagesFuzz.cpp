// What an NVMe drive answers, through the code that reads it: identify controller data
// through the NVMe disk factory, the SMART / Health page and the vendor pages C0h, DFh, CAh
// and FEh through the two SMART reports, and a defect map through its decoding. The input
// is 4096-byte pages one after another; missing bytes are zero. The byte after the pages,
// when there is one, says which pages the drive refused.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../FuzzCheck.h"
#include "diagnostics/CsvField.h"
#include "diagnostics/TalvexSmartReport.h"
#include "discovery/DiskScanInfo.h"
#include "discovery/NvmeDiskFactory.h"
#include "nvme/DefectMap.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kPages = 7;  // identify, 02h, C0h, DFh, CAh, FEh, a defect map

std::vector<std::uint8_t> Page(const std::uint8_t* data, std::size_t size, std::size_t index) {
  std::vector<std::uint8_t> page(kPage, 0);
  const std::size_t start = index * kPage;
  if (start < size) std::memcpy(page.data(), data + start, std::min(kPage, size - start));
  return page;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every row is "name,value", and a value that is a text is one whole quoted field: a quote,
// CR or LF of the drive's never ends it early or starts another row.
bool TextValuesWhole(std::string_view rows) {
  while (!rows.empty()) {
    const std::size_t end = rows.find('\n');
    const std::string_view line = rows.substr(0, end);
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.find('\r') != std::string_view::npos) return false;
    std::string problem;
    const std::string_view value = line.substr(comma + 1);
    if (value.starts_with('"') && !flox::diagnostics::UnquoteField(value, problem)) return false;
    if (end == std::string_view::npos) break;
    rows.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> identify = Page(data, size, 0);
  flox::DiskScanInfo info;
  info.PhysicalDriveNo = 0;
  info.Transport = 3;
  info.IdentifyData = identify.data();
  info.IdentifyDataSize = identify.size();
  const auto disk = flox::CreateNVMeDisk(info);
  FUZZ_CHECK(disk != nullptr);
  FUZZ_CHECK(disk->GetModelName().size() <= 40 && disk->GetSerialNumber().size() <= 20 &&
             disk->GetFirmwareRev().size() <= 8);

  const std::uint8_t refused = size > kPages * kPage ? data[kPages * kPage] : 0;
  std::map<std::uint8_t, std::vector<std::uint8_t>> pages;
  for (std::size_t i = 0; i < std::size(flox::kSmartReportPages); ++i) {
    if ((refused >> i & 1) == 0) pages[flox::kSmartReportPages[i]] = Page(data, size, 1 + i);
  }
  const flox::SmartReportRows report = flox::SmartReport(pages);
  FUZZ_CHECK(report.complete == (pages.size() == std::size(flox::kSmartReportPages)));
  // 64 rows when every page was read, never a row of a page that was not.
  FUZZ_CHECK(report.complete ? Lines(report.rows) == 64 : Lines(report.rows) < 64);
  FUZZ_CHECK(TextValuesWhole(report.rows));
  if (!report.complete) FUZZ_CHECK(pages.count(report.missingPage) == 0 && !report.nextRow.empty());

  const std::string extension = flox::ExtensionReport(Page(data, size, 5));
  FUZZ_CHECK(Lines(extension) == 74 + 32 * 8);
  FUZZ_CHECK(TextValuesWhole(extension));

  const std::vector<std::uint8_t> map = Page(data, size, 6);
  const std::vector<std::uint32_t> entries = flox::DefectEntries(map);
  FUZZ_CHECK(entries.size() <= flox::kMaxDefectEntries);
  const flox::DefectAddressLayout layout = flox::MakeDefectAddressLayout(map[0] % 64, map[1]);
  for (const std::uint32_t raw : entries) {
    const flox::DefectEntry entry = flox::DecodeDefect(raw, layout);
    FUZZ_CHECK(entry.channel <= 3 && entry.badFlag <= 1 && entry.multiPlane <= 1 && entry.block < (1u << 12));
  }
  return 0;
}
