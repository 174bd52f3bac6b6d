// A drive's text as one CSV field: whatever the bytes, one field on one line, and what a
// backup writes comes back as it was or is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/CsvField.h"

namespace flox::diagnostics {
namespace {

using namespace std::string_literals;

TEST(CsvField, ADrivesTextBecomesOneQuotedFieldOnOneLine) {
  // count limits the bytes taken from the text before quoting, not the length of the field; npos
  // takes them all. Three bytes of AB"CD are AB", which become the seven-byte field "AB""".
  struct Case {
    std::string text;
    std::size_t count;
    std::string field;
  };
  // Control bytes turn into one blank each, so CR and LF cannot break the line. A text that starts
  // with =, +, - or @ gets a ' in front. The zero byte needs the s suffix: a plain literal would
  // end at A.
  const std::vector<Case> cases {
      {"VX2110000100", std::string::npos, "\"VX2110000100\""},
      {"", std::string::npos, "\"\""},
      {"A\"B", std::string::npos, "\"A\"\"B\""},
      {"\"", std::string::npos, "\"\"\"\""},
      {"A\rB\nC", std::string::npos, "\"A B C\""},
      {"A\0B"s, std::string::npos, "\"A B\""},
      {"\x01\x1F\x7F", std::string::npos, "\"   \""},
      {"\xB5m", std::string::npos, "\"\xB5m\""},  // a byte of the code page stays
      {"=1+2", std::string::npos, "\"'=1+2\""},
      {"+1", std::string::npos, "\"'+1\""},
      {"-1", std::string::npos, "\"'-1\""},
      {"@SUM(A1)", std::string::npos, "\"'@SUM(A1)\""},
      {"A=1", std::string::npos, "\"A=1\""},
      {"\n=1", std::string::npos, "\" =1\""},  // a blank in front already keeps it text
      {"ABCDEF", 3, "\"ABC\""},
      {"AB\"CD", 3, "\"AB\"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteLeft(c.text, c.count), c.field) << c.text;
}

TEST(CsvField, WhatReadsBackAsItWasAndWhatCannot) {
  // A leading ' is harmless unless a formula character follows it, hence "'" and "'A" belong here.
  const std::vector<std::string> faithful {"VX2110000100", "", "A\"B", "\"\"", "=1+2", "-", "'", "'A", "A'=", "a,b"};
  for (const std::string& text : faithful) {
    EXPECT_EQ(QuotingLoss(text), "") << text;
    std::string problem;
    EXPECT_EQ(UnquoteField(QuoteLeft(text), problem), text) << problem;
  }
  // "'=1" needs no guard when written, yet reading would take its own ' for one and give back
  // "=1". A control byte is lost because it is written as a blank.
  const std::vector<std::pair<std::string, std::string>> lossy {
      {"VX21\n0001", "holds the control byte 0x0A"},
      {"A\x7F", "holds the control byte 0x7F"},
      {"'=1", "begins with ' before =, which reads back as the guard against a formula"},
      {"'@A", "begins with ' before @, which reads back as the guard against a formula"},
  };
  for (const auto& [text, loss] : lossy) EXPECT_EQ(QuotingLoss(text), loss) << text;
}

TEST(CsvField, OnlyAWholeQuotedFieldIsReadBack) {
  // In "A"" the last two quotes are a doubled one, so they belong to the text and the field is
  // still open.
  const std::vector<std::pair<std::string, std::string>> damaged {
      {"", "does not begin with a quote"},
      {"AB", "does not begin with a quote"},
      {"\"", "has no closing quote"},
      {"\"AB", "has no closing quote"},
      {"\"A\"\"", "has no closing quote"},
      {"\"A\"B\"", "has a lone quote inside or text after its closing quote"},
      {"\"AB\",", "has a lone quote inside or text after its closing quote"},
  };
  // problem starts empty for each field, so the reason found in it comes from this call.
  for (const auto& [field, why] : damaged) {
    std::string problem;
    EXPECT_FALSE(UnquoteField(field, problem)) << field;
    EXPECT_EQ(problem, why) << field;
  }
}

}  // namespace
}  // namespace flox::diagnostics
