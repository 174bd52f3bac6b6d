#pragma once
// The rows of the Talvex family's two readable SMART reports, from the pages as the drive
// gave them: the SMART / Health page with the vendor pages C0h, DFh and CAh, and the
// extended vendor page FEh. Values of 128 bits in full decimal, texts as quoted fields
// (diagnostics/CsvField.h), so that no text of the drive adds or splits a row.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/wire/Nvme.h"
#include "platform/wire/VarnexNvme.h"

namespace flox {

// The pages of the SMART report, in the order they are read, and of the extended report.
inline constexpr std::uint8_t kSmartReportPages[] = {platform::wire::kNvmeLogSmartHealth, platform::wire::kVuLogSmartC0,
                                                     platform::wire::kVuLogSmartDF, platform::wire::kVuLogSmartCA};
inline constexpr std::uint8_t kExtensionReportPage = platform::wire::kVuLogSmartExtension;

struct SmartReportRows {
  std::string rows;  // "name,value" lines, each ending in a line feed
  // False when a page was missing: the rows stop before the first row of that page.
  bool complete = true;
  std::uint8_t missingPage = 0;
  std::string nextRow;  // the name of the first row left out
};

// pages: the pages by number that the drive gave (4096 bytes each); a page it refused is
// absent, and no row stands in for its data.
SmartReportRows SmartReport(const std::map<std::uint8_t, std::vector<std::uint8_t>>& pages);

// The rows of the extended report from page FEh; nothing for a page shorter than 4096 bytes.
std::string ExtensionReport(std::span<const std::uint8_t> page);

}  // namespace flox
