#include "disk/IdentifyText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flox {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct TextCase {
  const char* what;
  std::string field;
  IdentifyTextLayout layout;
  std::wstring expected;
};

class IdentifyTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(IdentifyTextCases, ExtractsTheText) {
  const std::vector<std::uint8_t> field = Bytes(GetParam().field);
  EXPECT_EQ(ExtractIdentifyText(field, GetParam().layout), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Fields, IdentifyTextCases,
                         ::testing::Values(TextCase {"ATA words carry their first character in the high byte", "aVnrxe",
                                                     IdentifyTextLayout::AtaSwapped, L"Varnex"},
                                           TextCase {"blank padding at the end and the start is trimmed", "  S1S1    ",
                                                     IdentifyTextLayout::AtaSwapped, L"1S1S"},
                                           TextCase {"tabs and line ends count as white space", "\tA\r\n",
                                                     IdentifyTextLayout::Plain, L"A"},
                                           TextCase {"a zero byte ends the text", std::string("AB\0CD", 5),
                                                     IdentifyTextLayout::Plain, L"AB"},
                                           TextCase {"a field that starts with zero is empty", std::string("\0\0AB", 4),
                                                     IdentifyTextLayout::AtaSwapped, L""},
                                           TextCase {"8-bit characters come from the system code page",
                                                     "ac"
                                                     "\xE9"
                                                     "f",
                                                     IdentifyTextLayout::AtaSwapped, L"caf\u00e9"},
                                           TextCase {"NVMe text is taken without swapping", "QNC1M8  ",
                                                     IdentifyTextLayout::Plain, L"QNC1M8"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(IdentifyText, TrimmingKeepsInnerWhiteSpace) {
  EXPECT_EQ(TrimWhiteSpace(L"  Varnex QX211  SATA \t"), L"Varnex QX211  SATA");
  EXPECT_EQ(TrimWhiteSpace(L"   "), L"");
}

}  // namespace
}  // namespace flox
