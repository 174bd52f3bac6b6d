// What a drive answers, through the code that reads it: IDENTIFY DEVICE through the disk
// factory, SMART READ DATA and THRESHOLDS through the attribute table and the health
// verdict, and the PPID log page. The input is the pages one after another; missing bytes
// are zero.
#include <array>
#include <cstdint>
#include <cstring>

#include "../FuzzCheck.h"
#include "discovery/DiskScanInfo.h"
#include "discovery/SataDiskFactory.h"
#include "disk/PpidField.h"
#include "health/HealthVerdict.h"
#include "health/SmartInfo.h"

namespace {

constexpr std::size_t kPage = 512;

std::array<std::uint8_t, kPage> Page(const std::uint8_t* data, std::size_t size, std::size_t index) {
  std::array<std::uint8_t, kPage> page {};
  const std::size_t start = index * kPage;
  if (start < size) std::memcpy(page.data(), data + start, std::min(kPage, size - start));
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto identify = Page(data, size, 0);
  flox::DiskScanInfo info;
  info.PhysicalDriveNo = 0;
  info.Transport = 0;
  info.IdentifyData = identify.data();
  info.IdentifyDataSize = identify.size();
  FUZZ_CHECK(flox::CreateSataDisk(info) != nullptr);

  flox::CSataSMARTInfo smart;
  smart.Data = Page(data, size, 1);
  smart.Thresholds = Page(data, size, 2);
  smart.Parse(static_cast<std::int32_t>(size % 11));
  FUZZ_CHECK(smart.Count >= 0 && smart.Count <= static_cast<std::int32_t>(smart.Entries.size()));
  const std::wstring verdict = flox::EvaluateHealth(smart.Data);
  FUZZ_CHECK(verdict == L"Healthy Drive" || verdict == L"Need to Replace");

  const auto ppid = Page(data, size, 3);
  const std::string text = flox::PpidTextFromLogPage(ppid);
  FUZZ_CHECK(text.size() <= 24);
  if (const auto page = flox::BuildPpidLogPage(text, "A02")) FUZZ_CHECK(flox::PpidTextFromLogPage(*page).size() <= 24);
  return 0;
}
