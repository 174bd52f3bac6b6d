// The Quillon vendor requests, byte for byte: the internal version read in each driver's
// own request, Set Features as E0h, and vendor data behind its sub-code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "nvme/VarnexHostInterfaces.h"
#include "support/ScriptedStorageStack.h"

namespace flox {
namespace {

using testing::ScriptedStorageStack;
using Bytes = std::vector<std::uint8_t>;
namespace ioctl = platform::ioctl;

constexpr platform::Handle kHandle = 9;

// size zero bytes with the given little-endian fields (offset, width, value).
Bytes Record(std::size_t size, std::initializer_list<std::array<std::uint64_t, 3>> fields) {
  Bytes bytes(size, 0);
  for (const auto& [offset, width, value] : fields) {
    // The lowest byte goes first: 0x1F003 with width 4 becomes 03 F0 01 00. Width may be at most
    // 8, as a larger shift of a 64-bit value is undefined, and the vector does not check that
    // offset + width stays inside it.
    for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return bytes;
}

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

class QuillonRequests : public ::testing::Test {
 protected:
  // stack_ is declared first, so it exists when its services are installed and is still there when
  // they are removed.
  QuillonRequests() : installed_(stack_.Services()) {}
  ScriptedStorageStack stack_;
  platform::ScopedServices installed_;
};

TEST_F(QuillonRequests, RstVersionReadCarriesItsSubCodeInTheData) {
  // The header takes 28 bytes, and the 4236 at offset 24 is the rest, 4264 - 28. The NVMe command
  // starts at 32 with opcode E3h, which puts its CDW10 at 32 + 40 = 72. The 4096 data bytes begin
  // at 168 and open with the sub-code 0x1F003.
  Bytes request = Record(4264, {{0, 4, 28},
                                {12, 4, 10},
                                {16, 4, 0xF0002808},
                                {24, 4, 4236},
                                {28, 1, 1},
                                {29, 1, 0x34},
                                {32, 4, 0xE3},
                                {72, 4, 1024},
                                {116, 4, 168},
                                {120, 4, 4096},
                                {168, 4, 0x1F003}});
  std::memcpy(request.data() + 4, "IntelNvm", 8);
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport)
      .WithInput(request)
      .WithSizes(4264, 4264)
      .Writes(168, Text("QV1.0.05"))
      .Succeeds(4264);
  CNVMeVarnexQuillonWinIRST quillon;
  std::uint8_t version[8] = {};
  // Preset to a value that is not success, so the zero checked below must have been written by the
  // call.
  NVMeStatusWord status = 0xFFFF;
  // Of the last argument, 0x1234, the low byte 0x34 ends up at offset 29 of the request.
  ASSERT_EQ(quillon.NVMe_GetInternalFWVersion(kHandle, &status, version, 0x1234), 0u);
  EXPECT_EQ(std::string(version, version + 8), "QV1.0.05");
  EXPECT_EQ(status, 0);
}

TEST_F(QuillonRequests, InBoxVersionReadIsOneCommandWithDataBothWays) {
  // The parts follow one another: 80 bytes of header, the 64-byte command at 80, error information
  // at 144, data to the drive at 144 + 4096 = 4240 and data from it at 8336, ending at 12432. The
  // sub-code stands at the start of both data areas.
  const Bytes request = Record(12432, {{0, 4, 1},
                                       {4, 4, 84},
                                       {8, 4, 3},
                                       {12, 4, 0x80000000},
                                       {24, 4, 64},
                                       {28, 4, 4096},
                                       {32, 4, 4096},
                                       {36, 4, 4096},
                                       {40, 4, 30},
                                       {44, 4, 144},
                                       {48, 4, 4240},
                                       {52, 4, 8336},
                                       {56, 4, 1},
                                       {80, 4, 0xE3},
                                       {120, 4, 4096},
                                       {4240, 4, 0x1F003},
                                       {8336, 4, 0x1F003}});
  stack_.ExpectIoctl(kHandle, ioctl::kStorageProtocolCommand)
      .WithInput(request)
      .WithSizes(12432, 12432)
      .Writes(8336, Text("QV2.1.00"))
      .Succeeds(12432);
  CNVMeVarnexQuillonWinInBox quillon;
  std::uint8_t version[8] = {};
  // A null status pointer is accepted, and the port of -1 leaves no trace in the request.
  ASSERT_EQ(quillon.NVMe_GetInternalFWVersion(kHandle, nullptr, version, -1), 0u);
  EXPECT_EQ(std::string(version, version + 8), "QV2.1.00");
}

TEST_F(QuillonRequests, SetFeatureAndVendorData) {
  // In-box: E0h without data; feature and save in dword 10, value in dword 11.
  stack_.ExpectIoctl(kHandle, ioctl::kStorageProtocolCommand)
      .WithInput(Record(144, {{0, 4, 1},
                              {4, 4, 84},
                              {8, 4, 3},
                              {12, 4, 0x80000000},
                              {24, 4, 64},
                              {40, 4, 30},
                              {44, 4, 144},
                              {48, 4, 144},
                              {52, 4, 144},
                              {56, 4, 1},
                              {80, 4, 0xE0},
                              {120, 4, 0x8000000C},
                              {124, 4, 5}}))
      .Succeeds(144);
  CNVMeVarnexQuillonWinInBox inBox;
  NVMeStatusWord status = 0;
  // Feature 0x0C with save = 1 becomes 0x0C | 1 << 31 = 0x8000000C, and the value 5 follows in the
  // next dword. Without data the three offsets point at the request's end, 144.
  EXPECT_EQ(inBox.NVMe_SetFeature(kHandle, &status, 0x0C, 1, 5, nullptr, nullptr, -1, 0), 0u);

  // Vendor data: the sub-code, then the caller's bytes, zero-filled to 4096, to the drive.
  Bytes vendor = Record(144 + 4096, {{0, 4, 1},
                                     {4, 4, 84},
                                     {8, 4, 3},
                                     {12, 4, 0x80000000},
                                     {24, 4, 64},
                                     {32, 4, 4096},
                                     {40, 4, 30},
                                     {44, 4, 144},
                                     {48, 4, 144},
                                     {52, 4, 4240},
                                     {56, 4, 1},
                                     {80, 4, 0xE3},
                                     {120, 4, 1024},
                                     {144, 4, 0x2A}});
  // The sub-code 0x2A takes bytes 144 to 147, so the caller's data starts at 148; the request
  // keeps its full 4096-byte data area for these three bytes.
  std::memcpy(vendor.data() + 148, "ABC", 3);
  stack_.ExpectIoctl(kHandle, ioctl::kStorageProtocolCommand).WithInput(vendor).Succeeds(144 + 4096);
  const std::uint8_t data[] = {'A', 'B', 'C'};
  EXPECT_EQ(inBox.NVMe_WriteVuData(kHandle, &status, 0x2A, data, 3, -1), 0u);
}

}  // namespace
}  // namespace flox
