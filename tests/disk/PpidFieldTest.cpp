#include "disk/PpidField.h"

#include <gtest/gtest.h>

#include <string>

namespace flox {
namespace {

// The field as a drive keeps it: the two bytes of every word exchanged.
std::string AtaOrder(std::string text) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  return text;
}

PpidLogPage PageHolding(const std::string& field) {
  PpidLogPage page {};
  std::copy(field.begin(), field.end(), page.begin());
  return page;
}

std::string FieldOf(const PpidLogPage& page) { return std::string(page.begin(), page.begin() + 24); }

const std::string kPpid = "KR0PN1234567890ABCDEA00 ";

TEST(PpidField, AFieldInAtaOrderIsReadBackInTextOrder) {
  EXPECT_EQ(PpidTextFromLogPage(PageHolding(AtaOrder(kPpid))), kPpid);
  EXPECT_EQ(PpidTextFromLogPage(PageHolding(AtaOrder("CN0PN1234567890ABCDEA00 "))), "CN0PN1234567890ABCDEA00 ");
}

TEST(PpidField, AFieldThatAlreadyReadsKrIsTakenAsItStands) {
  EXPECT_EQ(PpidTextFromLogPage(PageHolding(kPpid)), kPpid);
}

TEST(PpidField, TheOldRevisionLayoutIsRepaired) {
  // Text order 0, A, space, 0 at positions 20-23 becomes A, 0, 0, space.
  EXPECT_EQ(PpidTextFromLogPage(PageHolding("KR0PN1234567890ABCDE0A 0")), kPpid);
  EXPECT_EQ(PpidTextFromLogPage(PageHolding(AtaOrder("KR0PN1234567890ABCDE0B 3"))), "KR0PN1234567890ABCDEB03 ");
}

TEST(PpidField, TheTextEndsAtTheFirstZeroByte) {
  PpidLogPage page = PageHolding("KR0PN12345");
  page[30] = 'X';  // beyond the field: never part of the text
  EXPECT_EQ(PpidTextFromLogPage(page), "KR0PN12345");
  EXPECT_EQ(PpidTextFromLogPage(PpidLogPage {}), "");
}

TEST(PpidField, AWrittenPageHoldsTheFieldInAtaOrderWithOnlyTheRevisionChanged) {
  const std::optional<PpidLogPage> page = BuildPpidLogPage(kPpid, "A01");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(FieldOf(*page), AtaOrder("KR0PN1234567890ABCDEA01 "));
  for (std::size_t i = 24; i < page->size(); ++i) ASSERT_EQ((*page)[i], 0) << i;
}

TEST(PpidField, WhatIsWrittenIsReadBackWhetherOrNotItStartsWithKr) {
  const std::pair<std::string, std::string> cases[] = {
      {kPpid, "KR0PN1234567890ABCDEA02 "},
      {"CN0PN1234567890ABCDEA00 ", "CN0PN1234567890ABCDEA02 "},
      {"0PN1", "0PN1                A02 "},
      {"", "                    A02 "},
      {"KR0PN1234567890ABCDEA00 and more", "KR0PN1234567890ABCDEA02 "},
      {"KR0PN1234567890ABCD\xE9"
       "A00 ",
       "KR0PN1234567890ABCD\xE9"
       "A02 "},
  };
  for (const auto& [current, expected] : cases) {
    const std::optional<PpidLogPage> page = BuildPpidLogPage(current, "A02");
    ASSERT_TRUE(page.has_value()) << current;
    EXPECT_EQ(PpidTextFromLogPage(*page), expected) << current;
  }
}

TEST(PpidField, ARevisionNeedsThreeCharactersAndOnlyThreeAreUsed) {
  EXPECT_FALSE(BuildPpidLogPage(kPpid, "A0").has_value());
  EXPECT_FALSE(BuildPpidLogPage(kPpid, "").has_value());
  const std::optional<PpidLogPage> page = BuildPpidLogPage(kPpid, "B07X");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(PpidTextFromLogPage(*page), "KR0PN1234567890ABCDEB07 ");
}

}  // namespace
}  // namespace flox
