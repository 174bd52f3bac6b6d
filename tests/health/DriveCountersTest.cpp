#include "health/DriveCounters.h"

#include <gtest/gtest.h>

#include <vector>

namespace flox {
namespace {

// A SATA data page with (id, raw) at the given positions, raw least significant byte first.
std::array<std::uint8_t, kSmartPageSize> SataPage(std::initializer_list<std::pair<int, std::uint64_t>> attributes) {
  std::array<std::uint8_t, kSmartPageSize> page {};
  std::size_t position = 0;
  for (const auto& [id, raw] : attributes) {
    const std::size_t at = 2 + 12 * position++;
    page[at] = static_cast<std::uint8_t>(id);
    page[at + 3] = 100;  // current and worst play no part
    page[at + 4] = 100;
    for (std::size_t i = 0; i < 6; ++i) page[at + 5 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
  }
  return page;
}

TEST(DriveCounters, SataCountersComeFromAttributesTwelveAndNineWhereverTheySit) {
  EXPECT_EQ(SataDriveCounters(SataPage({{9, 1234}, {12, 57}})), (DriveCounters {57, 1234}));
  EXPECT_EQ(SataDriveCounters(SataPage({{1, 5}, {5, 0}, {12, 0xFFFFFFFFFFFF}, {9, 0x010000000002}})),
            (DriveCounters {0xFFFFFFFFFFFF, 0x010000000002}));
  // A drive without the attributes tells nothing, which is not zero.
  EXPECT_EQ(SataDriveCounters(SataPage({{1, 5}})), (DriveCounters {}));
  // An id seen twice keeps its first position's value; position 0 with id 0 is empty.
  EXPECT_EQ(SataDriveCounters(SataPage({{0, 99}, {12, 3}, {12, 4}})), (DriveCounters {3, std::nullopt}));
}

TEST(DriveCounters, RawValuesOfEveryUsedPosition) {
  const auto values = SmartRawValues(SataPage({{5, 2}, {0, 7}, {194, 0x2A}}));
  EXPECT_EQ(values, (std::map<int, std::uint64_t> {{5, 2}, {194, 0x2A}}));
}

TEST(DriveCounters, NvmeCountersAreTheHealthLogsLittleEndianFields) {
  std::vector<std::uint8_t> log(512, 0);
  log[112] = 0x34;
  log[113] = 0x12;
  log[128] = 0x10;
  log[135] = 0x01;  // top byte of the low half
  EXPECT_EQ(NvmeDriveCounters(log), (DriveCounters {0x1234, 0x0100000000000010}));

  // A counter beyond 64 bits is not believed; a page cut short gives what it holds.
  log[120] = 1;
  EXPECT_EQ(NvmeDriveCounters(log), (DriveCounters {std::nullopt, 0x0100000000000010}));
  EXPECT_EQ(NvmeDriveCounters(std::span(log).first(128)), (DriveCounters {}));
  EXPECT_EQ(NvmeDriveCounters(std::span(log).first(144)).powerOnHours, 0x0100000000000010u);
}

// The page GetSMARTData hands out is read by the drive's bus: the same bytes mean
// attributes on SATA and the Health log's fields on NVMe.
TEST(DriveCounters, TheSmartPageIsReadAsItsBusLaysItOut) {
  const auto sata = SataPage({{12, 57}, {9, 1234}});
  EXPECT_EQ(SmartPageCounters(sata, false), (DriveCounters {57, 1234}));
  EXPECT_EQ(SmartPageCounters(std::span(sata).first(511), false), (DriveCounters {})) << "a short SATA page";
  std::vector<std::uint8_t> log(512, 0);
  log[112] = 7;
  log[128] = 9;
  EXPECT_EQ(SmartPageCounters(log, true), (DriveCounters {7, 9}));
  EXPECT_EQ(SmartPageCounters(log, false), (DriveCounters {})) << "no attribute has id 7 or 9 here";
}

}  // namespace
}  // namespace flox
