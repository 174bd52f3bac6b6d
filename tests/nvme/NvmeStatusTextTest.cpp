#include "nvme/NvmeStatusText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace flox {
namespace {

struct StatusCase {
  std::uint32_t type;
  std::uint32_t code;
  const wchar_t* text;
};

TEST(NvmeStatusText, NamesTheStatusesOfTheTableAndFallsBackForTheRest) {
  const StatusCase cases[] = {
      {0, 0x00, L"NVME_STATUS_SUCCESS_COMPLETION"},
      {0, 0x02, L"NVME_STATUS_INVALID_FIELD_IN_COMMAND"},
      {0, 0x84, L"NVME_STATUS_FORMAT_IN_PROGRESS"},
      {1, 0x06, L"NVME_STATUS_INVALID_FIRMWARE_SLOT"},
      {1, 0x1C, L"NVME_STATUS_CONTROLLER_LIST_INVALID"},
      {1, 0x82, L"NVME_STATUS_NVM_ATTEMPTED_WRITE_TO_READ_ONLY_RANGE"},
      {2, 0x87, L"NVME_STATUS_NVM_DEALLOCATED_OR_UNWRITTEN_LOGICAL_BLOCK"},
      // The gaps of the command-specific table, generic-only codes under another type,
      // and types without a table.
      {1, 0x04, L"UNKNOWN SCT=0x1(1), SC=0x4(4)"},
      {1, 0x17, L"UNKNOWN SCT=0x1(1), SC=0x17(23)"},
      {2, 0x00, L"UNKNOWN SCT=0x2(2), SC=0x0(0)"},
      {0, 0x15, L"UNKNOWN SCT=0x0(0), SC=0x15(21)"},
      {3, 0x00, L"UNKNOWN SCT=0x3(3), SC=0x0(0)"},
      {7, 0x80, L"UNKNOWN SCT=0x7(7), SC=0x80(128)"},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(NvmeStatusToText(c.type, c.code), c.text) << c.type << "/" << c.code;
  }
}

TEST(NvmeStatusText, AStatusWordFailsOnlyThroughItsTypeOrCode) {
  EXPECT_FALSE(NvmeStatusFailed(0x0000));
  EXPECT_FALSE(NvmeStatusFailed(0x0001));  // phase tag only
  EXPECT_FALSE(NvmeStatusFailed(0xF001));  // retry, more and do-not-retry bits
  EXPECT_TRUE(NvmeStatusFailed(0x0002));
  EXPECT_TRUE(NvmeStatusFailed(0x0200));
  // Invalid firmware image: type 1, code 7.
  const NVMeStatusWord status = (1u << 9) | (7u << 1) | 1u;
  EXPECT_EQ(NvmeStatusCodeType(status), 1u);
  EXPECT_EQ(NvmeStatusCode(status), 7u);
}

TEST(NvmeStatusText, SystemErrorIsTheSystemTextWithoutLineBreaksAndTheCode) {
  const std::wstring text = SystemErrorToText(5);
  EXPECT_EQ(text, L"Permission denied(0x5)");
  EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
  // A code the system has no message for keeps only the parenthesised code.
  EXPECT_EQ(SystemErrorToText(0xDEAD), L"(0xDEAD)");
}

}  // namespace
}  // namespace flox
