// Text between wide and 8-bit form: strict UTF-8 for file names and terminals, the
// ISO-8859-1 code page for drive fields and log lines, over a 16-bit wide character
// (UTF-16, as on Windows) and a 32-bit one (UTF-32, as on Linux).
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace flox::platform {
namespace {

struct DecodeCase {
  const char* name;
  std::string_view bytes;
  std::u16string_view utf16;
  std::u32string_view utf32;
};

const DecodeCase kDecodeCases[] = {
    {"AsciiAndTwoThreeAndFourByteForms", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600",
     U"a\u00E9\u20AC\U0001F600"},
    {"TheLargestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", U"\U0010FFFF"},
    // "/" and NUL in overlong form must not become a separator or end the text.
    {"OverlongSlash",
     "a\xC0\xAF"
     "b",
     u"a\uFFFD\uFFFDb", U"a\uFFFD\uFFFDb"},
    {"OverlongNul", "a\xC0\x80.txt", u"a\uFFFD\uFFFD.txt", U"a\uFFFD\uFFFD.txt"},
    {"OverlongThreeByteSlash", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
    {"OverlongFourByte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"EncodedSurrogate", "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz", U"\uFFFD\uFFFD\uFFFDz"},
    {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"BytesThatNeverStartASequence", "\xF5\xFF\xC1", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
    {"AStrayContinuationByte",
     "a\x80"
     "b",
     u"a\uFFFDb", U"a\uFFFDb"},
    // A sequence cut short is one U+FFFD, and the byte that cut it is kept.
    {"TruncatedThenAscii", "\xE0\x41", u"\uFFFDA", U"\uFFFDA"},
    {"TruncatedAfterTwoBytesThenAscii",
     "\xE2\x82"
     "A",
     u"\uFFFDA", U"\uFFFDA"},
    {"TruncatedFourByteThenAnotherSequence", "\xF0\x9F\x98\xC3\xA9", u"\uFFFD\u00E9", U"\uFFFD\u00E9"},
    {"TruncatedAtTheEnd", "ab\xF0\x9F\x98", u"ab\uFFFD", U"ab\uFFFD"},
    {"ARealNulIsKept", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3), std::u32string_view(U"a\0b", 3)},
};

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, GivesTheSameCodePointsInBothWidths) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Utf8ToUnits<char16_t>(c.bytes), c.utf16);
  EXPECT_EQ(Utf8ToUnits<char32_t>(c.bytes), c.utf32);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Decoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Encoding, SurrogatePairsAreOneCharacterAndLoneSurrogatesAreReplaced) {
  const std::string grinning = "\xF0\x9F\x98\x80";
  EXPECT_EQ(UnitsToUtf8(std::u16string_view(u"a\U0001F600")), "a" + grinning);
  EXPECT_EQ(UnitsToUtf8(std::u32string_view(U"a\U0001F600")), "a" + grinning);
  // A high surrogate without its low half, a low half alone, the halves the wrong way round.
  EXPECT_EQ(UnitsToUtf8(std::u16string_view(u"\xD83D"
                                            "b")),
            "\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(UnitsToUtf8(std::u16string_view(u"\xDE00")), "\xEF\xBF\xBD");
  EXPECT_EQ(UnitsToUtf8(std::u16string_view(u"\xDE00\xD83D")), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(UnitsToUtf8(std::u32string_view(U"\xD800\x110000")), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodePage, EveryByteSurvivesTheTripAndACharacterOutsideIsOneQuestionMark) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  EXPECT_EQ(WideToAnsi(AnsiToWide(bytes)), bytes);
  EXPECT_EQ(UnitsToAnsi(std::u16string_view(u"A\u20AC\U0001F600\xD800")), "A???");
  EXPECT_EQ(UnitsToAnsi(std::u32string_view(U"A\u20AC\U0001F600\xD800")), "A???");
}

TEST(WideText, IsTheCodecOfThisCompilersWideCharacter) {
  const std::string text = "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80 \xE0\x41";
  EXPECT_EQ(WideToUtf8(Utf8ToWide(text)),
            "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80 \xEF\xBF\xBD"
            "A");
  EXPECT_EQ(Utf8ToWide(text).size(), sizeof(wchar_t) == 2 ? 10u : 9u);
}

}  // namespace
}  // namespace flox::platform
