// A multi-line box's paragraphs set apart by an empty line.
#include "platform/ParagraphText.h"

#include <gtest/gtest.h>

namespace flox::platform {
namespace {

TEST(SpacedParagraphs, PutsOneEmptyLineBetweenParagraphsInTheBoxsLineBreaks) {
  const struct {
    std::wstring_view text;
    std::wstring_view lineBreak;
    std::wstring_view expected;
  } cases[] = {
      {L"First.\r\nSecond.\r\nThird.", L"\n", L"First.\n\nSecond.\n\nThird."},
      {L"First.\r\nSecond.", L"\r\n", L"First.\r\n\r\nSecond."},
      {L"One paragraph only.", L"\n", L"One paragraph only."},
      {L"", L"\n", L""},
      // Already set apart: not two empty lines.
      {L"First.\r\n\r\nSecond.", L"\n", L"First.\n\nSecond."},
      // A text that ends in a line break keeps its last (empty) line, no more.
      {L"First.\r\nSecond.\r\n", L"\n", L"First.\n\nSecond.\n"},
      // A bare LF is inside a paragraph, as the box shows it.
      {L"Line one\nline two\r\nNext.", L"\n", L"Line one\nline two\n\nNext."},
  };
  for (const auto& [text, lineBreak, expected] : cases) {
    EXPECT_EQ(SpacedParagraphs(text, lineBreak), expected);
  }
}

}  // namespace
}  // namespace flox::platform
