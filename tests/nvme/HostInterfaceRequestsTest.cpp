// The requests the host interfaces send through each driver, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "nvme/HostDiskInterface.h"
#include "support/ScriptedStorageStack.h"

namespace flox {
namespace {

using testing::ScriptedStorageStack;
using Bytes = std::vector<std::uint8_t>;
namespace ioctl = platform::ioctl;
namespace win32 = platform::win32;

// Each scripted request must arrive on this handle.
constexpr platform::Handle kHandle = 7;

// One number in a request or reply: value is stored in width bytes from offset, low byte first.
// Width may be at most 8, and the field must end within the record, as Record does not check it.
struct Field {
  std::size_t offset;
  std::size_t width;
  std::uint64_t value;
};

// size zero bytes with the given little-endian fields.
Bytes Record(std::size_t size, std::initializer_list<Field> fields) {
  // Starting from zeros lets a test list just the fields that are set and still compare every
  // byte, so a stray value in an unlisted field fails.
  Bytes bytes(size, 0);
  for (const Field& field : fields) {
    // Each step takes the next higher byte: 0x010C in four bytes becomes 0C 01 00 00.
    for (std::size_t i = 0; i < field.width; ++i)
      bytes[field.offset + i] = static_cast<std::uint8_t>(field.value >> (8 * i));
  }
  return bytes;
}

// Works on a copy and returns it, so it can wrap Record directly. The terminator is not copied:
// the eight-character signatures used below fill offsets 4 to 11 exactly, which is why "IntelFw "
// carries a trailing space.
Bytes WithText(Bytes bytes, std::size_t offset, const char* text) {
  std::memcpy(bytes.data() + offset, text, std::strlen(text));
  return bytes;
}

// Runs both standard interfaces against a scripted driver. A test first queues the control codes
// it expects, with their input and their answer, and then makes the call, so expectations must
// stand in the order in which the requests are sent.
class HostInterfaceRequests : public ::testing::Test {
 protected:
  HostInterfaceRequests() : installed_(stack_.Services()) {}

  // The adapter property query the firmware operations start with.
  void ExpectTransferLimit(std::uint32_t limit) {
    // The limit is at offset 8 of the 32-byte answer. Tests pass small limits such as 16 so that a
    // short image already needs several pieces.
    stack_.ExpectIoctl(kHandle, ioctl::kStorageQueryProperty)
        .WithInput(Record(12, {{0, 4, 1}}))
        .WithSizes(12, 32)
        .Writes(8, Record(4, {{0, 4, limit}}))
        .Succeeds(32);
  }

  // Must be declared before installed_, which is built from it. Members are destroyed in reverse
  // order, so the stack also outlives its installation.
  ScriptedStorageStack stack_;
  platform::ScopedServices installed_;
  CHostNVMeDiskInterfaceWinInbox inbox_;
  CHostNVMeDiskInterfaceWinIRST rst_;
};

TEST_F(HostInterfaceRequests, InBoxStandardOperationsAreProtocolSpecificQueries) {
  // Get Log Page of 512 bytes: 127 dwords (zero-based) in bits 27:16.
  stack_.ExpectIoctl(kHandle, ioctl::kStorageQueryProperty)
      .WithInput(Record(48, {{0, 4, 49}, {8, 4, 3}, {12, 4, 2}, {16, 4, 0x007F0002}, {24, 4, 40}, {28, 4, 512}}))
      .WithSizes(48, 560)
      .Writes(48, {0xA5})
      .Succeeds(560);
  // The data follows 48 bytes of request, hence 48 + 512 = 560 in all. The 40 at offset 24 counts
  // from offset 8, where the protocol-specific part begins: 8 + 40 = 48.
  std::vector<std::uint8_t> log(512);
  // The 3 passed last is not the 3 at offset 8: the identify calls below pass 0 and still expect 3
  // there.
  EXPECT_EQ(inbox_.NVMe_GetLogPage(kHandle, 0x02, log.data(), 512, 3), 0u);
  EXPECT_EQ(log[0], 0xA5);

  // Identify namespace asks the device property; identify controller the adapter's.
  stack_.ExpectIoctl(kHandle, ioctl::kStorageQueryProperty)
      .WithInput(Record(48, {{0, 4, 50}, {8, 4, 3}, {12, 4, 1}, {24, 4, 40}, {28, 4, 4096}}))
      .WithSizes(48, 4144)
      .Succeeds(4144);
  // Identify takes no length from its caller, so the buffer must hold the full 4096 bytes that are
  // asked for: 4144 - 48.
  std::vector<std::uint8_t> data(4096);
  EXPECT_EQ(inbox_.NVMe_IdentifyNamespace(kHandle, 1, data.data(), 0), 0u);
  // This request differs from the one for the namespace only at offset 0, 49 instead of 50. The
  // driver's error comes back unchanged as the result.
  stack_.ExpectIoctl(kHandle, ioctl::kStorageQueryProperty)
      .WithInput(Record(48, {{0, 4, 49}, {8, 4, 3}, {12, 4, 1}, {24, 4, 40}, {28, 4, 4096}}))
      .WithSizes(48, 4144)
      .Fails(win32::kNotSupported);
  EXPECT_EQ(inbox_.NVMe_IdentifyController(kHandle, data.data(), 0), win32::kNotSupported);

  // Get Features keeps only bits 2:0 of the select (9 → 1); completion dword 0 at 32.
  stack_.ExpectIoctl(kHandle, ioctl::kStorageQueryProperty)
      .WithInput(Record(48, {{0, 4, 49}, {8, 4, 3}, {12, 4, 3}, {16, 4, 0x010C}, {24, 4, 40}, {28, 4, 4096}}))
      .WithSizes(48, 4144)
      .Writes(32, Record(4, {{0, 4, 1}}))
      .Succeeds(4144);
  // The reduced select goes above the feature number: 1 << 8 | 0x0C = 0x010C. The result dword is
  // read from offset 32, inside the 48 bytes before the data, and not from the data itself.
  std::uint32_t dword0 = 0;
  EXPECT_EQ(inbox_.NVMe_GetFeature(kHandle, 0x0C, 9, &dword0, data.data(), 0), 0u);
  EXPECT_EQ(dword0, 1u);
}

TEST_F(HostInterfaceRequests, InBoxPassThroughIsAStorageProtocolCommand) {
  // Command dword n goes to offset 80 + 4 * n, so dword 0 is at 80, dword 10 at 120 and dword 11
  // at 124.
  NvmeCommandDwords command {};
  command[0] = 0x09;
  command[10] = 0x0C;
  command[11] = 1;
  // The data follows 80 header bytes and the 64-byte command, at 80 + 64 = 144, which makes 148
  // bytes with its four. Stored low byte first, 0x04030201 gives 1, 2, 3, 4, the order of the
  // array.
  Bytes expected = Record(148, {{0, 4, 1},
                                {4, 4, 84},
                                {8, 4, 3},
                                {12, 4, 0x80000000},
                                {24, 4, 64},
                                {32, 4, 4},
                                {40, 4, 30},
                                {44, 4, 144},
                                {48, 4, 144},
                                {52, 4, 148},
                                {56, 4, 1},
                                {80, 4, 0x09},
                                {120, 4, 0x0C},
                                {124, 4, 1},
                                {144, 4, 0x04030201}});
  stack_.ExpectIoctl(kHandle, ioctl::kStorageProtocolCommand)
      .WithInput(expected)
      .WithSizes(148, 148)
      .Writes(20, {0x0D, 0x02})  // invalid field, command specific: 0x020D
      .Writes(64, {0x2A})
      .Succeeds(148);
  std::uint8_t data[4] = {1, 2, 3, 4};
  NVMeStatusWord status = 0;
  std::uint32_t dword0 = 0;
  // The driver call succeeds although the command reports an error, so the result is 0 and the
  // caller has to look at status as well. Status comes from offset 20 of the reply and dword0 from
  // offset 64.
  EXPECT_EQ(inbox_.NVMe_PassThrough(kHandle, 5, NvmeDirection::ToDevice, command, data, 4, &status, &dword0), 0u);
  EXPECT_EQ(status, 0x020D);
  EXPECT_EQ(dword0, 0x2Au);
}

TEST_F(HostInterfaceRequests, RstStandardOperationsAreIntelNvmPassThroughs) {
  // 168 bytes precede the 512 of data, 680 in all; offset 24 holds that total without the 28-byte
  // header, 680 - 28 = 652. The command starts at 32, so its dword 10 is at 32 + 40 = 72, with the
  // same value 0x007F0002 as in the in-box query.
  const Bytes expected = WithText(Record(680, {{0, 4, 28},
                                               {12, 4, 10},
                                               {16, 4, 0xF0002808},
                                               {24, 4, 652},
                                               {28, 1, 1},
                                               {29, 1, 0x05},
                                               {32, 4, 0x02},
                                               {36, 4, 0xFFFFFFFF},
                                               {72, 4, 0x007F0002},
                                               {116, 4, 168},
                                               {120, 4, 512}}),
                                  4, "IntelNvm");
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport)
      .WithInput(expected)
      .WithSizes(680, 680)
      .Writes(168, {0x5A})
      .Succeeds(680);
  std::vector<std::uint8_t> log(512);
  EXPECT_EQ(rst_.NVMe_GetLogPage(kHandle, 0x02, log.data(), 512, 0x105), 0u);  // path number: low byte
  EXPECT_EQ(log[0], 0x5A);

  // Identify controller: CNS 1; a failed NVMe status fails the request with that status.
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport)
      .InputSatisfies(
          [](std::span<const std::uint8_t> in) { return in[32] == 0x06 && in[72] == 1 && in.size() == 4264; },
          "identify controller")
      .Writes(114, {0x04, 0x00})  // invalid field in command
      .Succeeds(4264);
  // The driver call itself succeeds; the status word at 114 is what fails the request. It is 14
  // bytes into the completion entry that starts at 100. The size is 168 + 4096 = 4264.
  std::vector<std::uint8_t> data(4096);
  EXPECT_EQ(rst_.NVMe_IdentifyController(kHandle, data.data(), 0), win32::NvmeStatusError(0x0004));

  // Get Features: completion dword 0 from the start of the completion entry (100).
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport)
      .InputSatisfies([](std::span<const std::uint8_t> in) { return in[32] == 0x0A && in[72] == 0x0C && in[73] == 1; },
                      "get features, select 1")
      .Writes(100, {0x01})
      .Succeeds(4264);
  // The bytes 0x0C and 1 at offsets 72 and 73 are 0x010C stored low byte first, so select 9 is cut
  // to 1 here just as in the in-box query.
  std::uint32_t dword0 = 0;
  EXPECT_EQ(rst_.NVMe_GetFeature(kHandle, 0x0C, 9, &dword0, data.data(), 0), 0u);
  EXPECT_EQ(dword0, 1u);
}

// An image length and a transfer limit, with the pieces that must result, in the order in which
// they are sent.
struct PieceCase {
  std::uint32_t imageLength;
  std::uint32_t limit;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;  // offset, size
};

TEST_F(HostInterfaceRequests, TheImageGoesOutInPiecesOfAtMostTheTransferLimit) {
  // The lengths lie on and just past multiples of the limit. 32 bytes at 16 must give two pieces
  // and no empty third one; 33 give 16, 16 and 1.
  const PieceCase cases[] = {
      {10, 131072, {{0, 10}}},
      {16, 16, {{0, 16}}},
      {17, 16, {{0, 16}, {16, 1}}},
      {32, 16, {{0, 16}, {16, 16}}},
      {33, 16, {{0, 16}, {16, 16}, {32, 1}}},
  };
  for (const PieceCase& c : cases) {
    std::vector<std::uint8_t> image(c.imageLength);
    // The bytes run from 1 to at most 33, so none is zero and a missing or shifted piece cannot
    // pass for the zero padding.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i + 1);
    // The limit is asked for once per download, ahead of the first piece.
    ExpectTransferLimit(c.limit);
    for (const auto& [offset, size] : c.pieces) {
      // Each request has room for a full piece, whatever it carries: limit + 80 bytes. The length
      // fields follow from that, limit + 52 without the 28-byte header and limit + 24 counted from
      // offset 56. For 17 bytes at 16, the second request has offset 16 and size 1, and its last
      // 15 bytes stay zero.
      Bytes expected = WithText(Record(c.limit + 80, {{0, 4, 28},
                                                      {12, 4, 30},
                                                      {16, 4, 0x001B0780},
                                                      {24, 4, c.limit + 52},
                                                      {28, 4, 1},
                                                      {32, 4, 24},
                                                      {36, 4, 2},
                                                      {40, 4, 1},
                                                      {44, 4, 56},
                                                      {48, 4, c.limit + 24},
                                                      {56, 4, 1},
                                                      {60, 4, 24},
                                                      {64, 8, offset},
                                                      {72, 8, size}}),
                                4, "FIRMWARE");
      std::memcpy(expected.data() + 80, image.data() + offset, size);
      stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport).WithInput(expected).Succeeds(c.limit + 80);
    }
    std::uint32_t returnCode = 0;
    std::wstring message;
    // Download and activation return 1 for success and 0 for failure, the reverse of the queries
    // above, where 0 means success.
    EXPECT_EQ(inbox_.NVMe_DownloadFW(kHandle, image.data(), c.imageLength, &returnCode, message, -1), 1u)
        << c.imageLength;
    // Checked in each case, so that a piece left unsent is reported with its own image and not in
    // the next case.
    EXPECT_TRUE(stack_.Done());
  }

  // An empty image sends nothing at all.
  std::uint32_t returnCode = 0;
  std::wstring message;
  EXPECT_EQ(inbox_.NVMe_DownloadFW(kHandle, nullptr, 0, &returnCode, message, -1), 0u);
  EXPECT_EQ(message, L"Empty firmware image");
  EXPECT_EQ(inbox_.NVMe_DownloadFWFile(kHandle, L"", &returnCode, message, -1), 0u);
  EXPECT_EQ(message, L"No firmware file specified");
}

TEST_F(HostInterfaceRequests, RstDownloadCarriesThePathAndStopsAtADriverReturnCode) {
  // 20 bytes at a limit of 16 would take two pieces, but only the first is scripted, since the
  // return code in its reply must end the download.
  const std::uint8_t image[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  ExpectTransferLimit(16);
  // Data starts at 88 here, eight bytes later than in the in-box request, so the total is 16 + 88
  // = 104. From it follow 104 - 28 = 76 at offset 24 and 104 - 56 = 48 at offset 52. The path
  // number 3 goes to offset 29.
  Bytes first = WithText(Record(16 + 88, {{0, 4, 28},
                                          {12, 4, 10},
                                          {16, 4, 0xF0000040},
                                          {24, 4, 76},
                                          {28, 1, 1},
                                          {29, 1, 3},
                                          {32, 4, 1},
                                          {36, 4, 24},
                                          {40, 4, 2},
                                          {44, 4, 1},
                                          {48, 4, 56},
                                          {52, 4, 48},
                                          {56, 4, 2},
                                          {60, 4, 32},
                                          {64, 8, 0},
                                          {72, 8, 16},
                                          {80, 1, 0xFF}}),
                         4, "IntelFw ");
  std::memcpy(first.data() + 88, image, 16);
  // The control call succeeds; the failure is the 5 at offset 20 of the reply, which the caller
  // gets back in returnCode.
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport).WithInput(first).Writes(20, {5}).Succeeds(104);
  std::uint32_t returnCode = 0;
  std::wstring message;
  EXPECT_EQ(rst_.NVMe_DownloadFW(kHandle, image, sizeof(image), &returnCode, message, 3), 0u);
  EXPECT_EQ(returnCode, 5u);
  EXPECT_EQ(message, L"Return code error");
}

TEST_F(HostInterfaceRequests, ActivationNamesTheSlotForEitherDriver) {
  // Scripted once, for the in-box activation; the RST activation below sends its request without
  // this query.
  ExpectTransferLimit(16);
  // Activation uses the size of a download request: with a limit of 16 that is 16 + 80 = 96 bytes,
  // which gives 68 at offset 24 and 40 at offset 48. The slot, 2, is the single byte at offset 64.
  const Bytes inbox = WithText(Record(96, {{0, 4, 28},
                                           {12, 4, 30},
                                           {16, 4, 0x001B0780},
                                           {24, 4, 68},
                                           {28, 4, 1},
                                           {32, 4, 24},
                                           {36, 4, 3},
                                           {40, 4, 1},
                                           {44, 4, 56},
                                           {48, 4, 40},
                                           {56, 4, 1},
                                           {60, 4, 12},
                                           {64, 1, 2}}),
                               4, "FIRMWARE");
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport).WithInput(inbox).Writes(20, {0x0B}).Succeeds(96);
  std::uint32_t returnCode = 0;
  std::wstring message;
  // A nonzero return code leaves the result at 1 here, unlike in the RST download above.
  EXPECT_EQ(inbox_.NVMe_ActivateFW(kHandle, 2, &returnCode, message, -1), 1u);
  EXPECT_EQ(returnCode, 0x0Bu);  // handed back, not judged

  // Only 68 bytes, independent of a transfer limit: 68 - 28 = 40 and 68 - 56 = 12 are the two
  // lengths. The slot is again at offset 64, and the path number 7 at 29.
  const Bytes rst = WithText(Record(68, {{0, 4, 28},
                                         {12, 4, 10},
                                         {16, 4, 0xF0000040},
                                         {24, 4, 40},
                                         {28, 1, 1},
                                         {29, 1, 7},
                                         {32, 4, 1},
                                         {36, 4, 24},
                                         {40, 4, 3},
                                         {44, 4, 1},
                                         {48, 4, 56},
                                         {52, 4, 12},
                                         {56, 4, 1},
                                         {60, 4, 12},
                                         {64, 1, 1}}),
                             4, "IntelFw ");
  // Here the control call itself fails, and the message shows the Windows error in hex: 0x45D is
  // 1117, ERROR_IO_DEVICE.
  stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport).WithInput(rst).Fails(win32::kIoDevice);
  EXPECT_EQ(rst_.NVMe_ActivateFW(kHandle, 1, &returnCode, message, 7), 0u);
  EXPECT_EQ(message, L"IOCTL failed(0x45D)");
}

TEST_F(HostInterfaceRequests, TheBaseAnswersEveryRequestAsNotSupported) {
  // No request is scripted, as the base answers without going to a driver.
  CHostDiskInterface base;
  std::vector<std::uint8_t> data(4096);
  EXPECT_EQ(base.NVMe_IdentifyController(kHandle, data.data(), 0), win32::kNotSupported);
  EXPECT_EQ(base.NVMe_SetFeature(kHandle, nullptr, 0x0C, 0, 1, data.data(), nullptr, 0, 0), win32::kNotSupported);
  std::uint32_t returnCode = 0;
  std::wstring message;
  // Failure is 0 here as for the real interfaces; the reason goes into both returnCode and
  // message, so a caller can treat the base like any other interface.
  EXPECT_EQ(base.NVMe_ActivateFW(kHandle, 1, &returnCode, message, 0), 0u);
  EXPECT_EQ(returnCode, win32::kNotSupported);
  EXPECT_EQ(message, L"NOT SUPPORTED");
  // The standard classes carry no Set Features of their own either.
  EXPECT_EQ(inbox_.NVMe_SetFeature(kHandle, nullptr, 0x0C, 0, 1, data.data(), nullptr, 0, 0), win32::kNotSupported);
}

}  // namespace
}  // namespace flox
