// Reading the RAID description a CSMI controller returns: the buffer sizes the search asks
// for, and answers that claim more than they hold.
#include <gtest/gtest.h>

#include <vector>

#include "discovery/RaidCsmiRequests.h"
#include "support/ScriptedStorageStack.h"

namespace flox {
namespace {

using testing::ScriptedStorageStack;
using Bytes = ScriptedStorageStack::Bytes;

constexpr platform::Handle kPort = 11;

Bytes Concat(std::initializer_list<Bytes> pieces) {
  Bytes bytes;
  for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// The header of a RAID request: 28, "CSMIARY", 60 seconds, the control code, return code 0,
// and the length after the header.
Bytes RaidHeader(std::uint8_t controlCode, std::uint32_t size) {
  const std::uint32_t length = size - 28;
  return {0x1C,
          0,
          0,
          0,
          'C',
          'S',
          'M',
          'I',
          'A',
          'R',
          'Y',
          0,
          0x3C,
          0,
          0,
          0,
          controlCode,
          0,
          0,
          0,
          0,
          0,
          0,
          0,
          static_cast<std::uint8_t>(length),
          static_cast<std::uint8_t>(length >> 8),
          0,
          0};
}

TEST(RaidRequests, GetRaidInfoAndGetRaidConfigGoOutInTheirCsmiLayout) {
  ScriptedStorageStack stack;
  stack.ExpectIoctl(kPort, platform::ioctl::kScsiMiniport)
      .WithInput(Concat({RaidHeader(10, 128), Bytes(100, 0)}))
      .WithSizes(128, 128)
      .Writes(28, {3, 0, 0, 0, 2, 0, 0, 0})
      .Succeeds(128);
  stack.ExpectIoctl(kPort, platform::ioctl::kScsiMiniport)
      .WithInput(Concat({RaidHeader(11, 1016), {2, 0, 0, 0}, Bytes(1016 - 32, 0)}))
      .WithSizes(1016, 1016)
      .Succeeds(1016);
  platform::ScopedServices installed(stack.Services());

  RaidInfo info;
  ASSERT_EQ(Raid_GetRaidInfo(kPort, info), 0);
  EXPECT_EQ(info.raidSetCount, 3u);
  EXPECT_EQ(info.maxDrivesPerSet, 2u);
  ASSERT_EQ(RaidConfigBufferSize(info), 1016u);
  std::vector<std::uint8_t> config(1016, 0);
  EXPECT_EQ(Raid_GetRaidConfig(kPort, 2, config.data(), 1016), 0);
}

TEST(RaidConfigBufferSize, HoldsEveryMemberOfEverySetAndNeverWraps) {
  EXPECT_EQ(RaidConfigBufferSize({1, 2}), 1u * 2 * 136 + 200);
  EXPECT_EQ(RaidConfigBufferSize({3, 0}), 200u);
  EXPECT_EQ(RaidConfigBufferSize({0x10000, 0x10000}), std::nullopt)
      << "in 32 bits the size would wrap to a buffer of 200 bytes";
}

TEST(RaidConfigAnswer, ReadsOnlyTheMemberRecordsItsBufferHolds) {
  // Exactly one record of room; the controller claims 255 members. The buffer ends where its
  // allocation ends, so a read past it shows in the sanitizer build.
  std::vector<std::uint8_t> buffer(200, 0);
  buffer[40] = 1;    // RAID type
  buffer[43] = 255;  // drive count
  for (std::size_t i = 0; i < 8; ++i) buffer[64 + 88 + i] = static_cast<std::uint8_t>(0x50 + i);
  const RaidConfigAnswer answer(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  EXPECT_EQ(answer.RaidType(), 1);
  EXPECT_EQ(answer.MemberCount(), 1u);
  EXPECT_EQ(answer.MemberSasAddress(0), (std::array<std::uint8_t, 8> {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}));
  EXPECT_EQ(answer.MemberSasAddress(1), (std::array<std::uint8_t, 8> {}));

  buffer[43] = 0;
  EXPECT_EQ(RaidConfigAnswer(buffer.data(), 200).MemberCount(), 0u) << "a count smaller than the room is taken";
  EXPECT_EQ(RaidConfigAnswer(buffer.data(), 63).MemberCount(), 0u) << "no room for any record";
}

}  // namespace
}  // namespace flox
