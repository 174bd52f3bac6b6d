/*
 * Pins what FormatText makes of printf-style wide patterns, one expected text per call. The
 * conversions of the program's own patterns come first, then signed values under unsigned
 * conversions, then patterns and arguments that disagree, and last precision and width on text.
 * The calls share no state.
 */
#include "log/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace flox {
namespace {

TEST(Format, ConversionsOfTheSystemsPatterns) {
  const std::string narrow = "CDiskManager::ScanDisks";
  EXPECT_EQ(FormatText(L"[ERROR][%S-%d] Getting Storage BusType return Failed!!!", narrow.c_str(), 96),
            L"[ERROR][CDiskManager::ScanDisks-96] Getting Storage BusType return Failed!!!");
  EXPECT_EQ(FormatText(L"CMD(%04x) FAIL!! : ErrorCode(%d),GetLastError(%d)", 0xEC, 9, 0),
            L"CMD(00ec) FAIL!! : ErrorCode(9),GetLastError(0)");
  EXPECT_EQ(FormatText(L"%02X (%d)", 9, 9), L"09 (9)");
  EXPECT_EQ(FormatText(L"%04X", 0x33), L"0033");
  EXPECT_EQ(FormatText(L"%u GB", 1024u), L"1024 GB");
  // I64 is the Microsoft spelling of the 64-bit prefix and ll the standard one. 1 << 40 does not
  // fit in 32 bits, so a dropped prefix would show.
  EXPECT_EQ(FormatText(L"%I64u|%I64d|%llu", std::uint64_t {1} << 40, std::int64_t {-5}, 7ull), L"1099511627776|-5|7");
  EXPECT_EQ(FormatText(L"%s %s", std::wstring(L"Varnex SATA Field Update Tool for Norda"), L"V1.0.4"),
            L"Varnex SATA Field Update Tool for Norda V1.0.4");
  EXPECT_EQ(FormatText(L"%c:%%", L'C'), L"C:%");
  // Width 5 pads 42 with three spaces, on the left or, with a minus, on the right; precision 3
  // fills 7 up with zeros.
  EXPECT_EQ(FormatText(L"[%5d|%-5d|%+d|%.3d]", 42, 42, 42, 7), L"[   42|42   |+42|007]");
  EXPECT_EQ(FormatText(L"%02x %02x", 0x0A, 0xFF), L"0a ff");
}

TEST(Format, SignedValuesUnderUnsignedConversionsAreReinterpretedInTheConversionsWidth) {
  // As 32 bits, -1 is 2^32 - 1 = 4294967295.
  EXPECT_EQ(FormatText(L"%u", -1), L"4294967295");
  EXPECT_EQ(FormatText(L"%x", -1), L"ffffffff");
  EXPECT_EQ(FormatText(L"%I64x", std::int64_t {-1}), L"ffffffffffffffff");
}

TEST(Format, APatternThatDoesNotFitItsArgumentsNeverReadsForeignData) {
  EXPECT_EQ(FormatText(L"%d and %s"), L"%d and %s");  // missing arguments stay as written
  EXPECT_EQ(FormatText(L"%d", L"text"), L"text");     // text under a number conversion
  EXPECT_EQ(FormatText(L"%s", 12), L"12");            // number under a text conversion
  EXPECT_EQ(FormatText(L"%d", 1, 2, 3), L"1");        // surplus arguments ignored
  EXPECT_EQ(FormatText(L"100%", 1), L"100%");         // a lone percent at the end
  EXPECT_EQ(FormatText(L"%q%d", 5), L"%q5");          // unknown conversion kept
  EXPECT_EQ(FormatText(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  EXPECT_EQ(FormatText(L"%999999999d", 1).size(), 4096u);  // width is bounded
}

TEST(Format, TextsAreCutByPrecisionAndPaddedByWidth) {
  // In turn: three of six characters kept, four spaces before ab, three after the narrow x.
  EXPECT_EQ(FormatText(L"[%.3s|%6s|%-4S]", L"abcdef", L"ab", "x"), L"[abc|    ab|x   ]");
}

}  // namespace
}  // namespace flox
