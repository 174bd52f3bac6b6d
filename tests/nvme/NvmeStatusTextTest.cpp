/*
 * Pins down how an NVMe status is turned into text and when it counts as a failure. The table of
 * type, code and name drives two checks: its rows must come back under their names, and the other
 * values of a 3-bit type and 8-bit code must come back as numbers. Further cases split raw status
 * words into type and code, and show how one result value yields either the NVMe status text or
 * the system's error text.
 */
#include "nvme/NvmeStatusText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/StorageStack.h"

namespace flox {
namespace {

struct StatusCase {
  std::uint32_t type;
  std::uint32_t code;
  const wchar_t* text;
};

// Every row of the table: a name moved to another code, or a row lost, shows here.
constexpr StatusCase kNamedStatuses[] = {
    {0, 0x00, L"NVME_STATUS_SUCCESS_COMPLETION"},
    {0, 0x01, L"NVME_STATUS_INVALID_COMMAND_OPCODE"},
    {0, 0x02, L"NVME_STATUS_INVALID_FIELD_IN_COMMAND"},
    {0, 0x03, L"NVME_STATUS_COMMAND_ID_CONFLICT"},
    {0, 0x04, L"NVME_STATUS_DATA_TRANSFER_ERROR"},
    {0, 0x05, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_POWER_LOSS_NOTIFICATION"},
    {0, 0x06, L"NVME_STATUS_INTERNAL_DEVICE_ERROR"},
    {0, 0x07, L"NVME_STATUS_COMMAND_ABORT_REQUESTED"},
    {0, 0x08, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_SQ_DELETION"},
    {0, 0x09, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_FAILED_FUSED_COMMAND"},
    {0, 0x0A, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_FAILED_MISSING_COMMAND"},
    {0, 0x0B, L"NVME_STATUS_INVALID_NAMESPACE_OR_FORMAT"},
    {0, 0x0C, L"NVME_STATUS_COMMAND_SEQUENCE_ERROR"},
    {0, 0x0D, L"NVME_STATUS_INVALID_SGL_LAST_SEGMENT_DESCR"},
    {0, 0x0E, L"NVME_STATUS_INVALID_NUMBER_OF_SGL_DESCR"},
    {0, 0x0F, L"NVME_STATUS_DATA_SGL_LENGTH_INVALID"},
    {0, 0x10, L"NVME_STATUS_METADATA_SGL_LENGTH_INVALID"},
    {0, 0x11, L"NVME_STATUS_SGL_DESCR_TYPE_INVALID"},
    {0, 0x12, L"NVME_STATUS_INVALID_USE_OF_CONTROLLER_MEMORY_BUFFER"},
    {0, 0x13, L"NVME_STATUS_PRP_OFFSET_INVALID"},
    {0, 0x14, L"NVME_STATUS_ATOMIC_WRITE_UNIT_EXCEEDED"},
    {0, 0x80, L"NVME_STATUS_NVM_LBA_OUT_OF_RANGE"},
    {0, 0x81, L"NVME_STATUS_NVM_CAPACITY_EXCEEDED"},
    {0, 0x82, L"NVME_STATUS_NVM_NAMESPACE_NOT_READY"},
    {0, 0x83, L"NVME_STATUS_NVM_RESERVATION_CONFLICT"},
    {0, 0x84, L"NVME_STATUS_FORMAT_IN_PROGRESS"},
    {1, 0x00, L"NVME_STATUS_COMPLETION_QUEUE_INVALID"},
    {1, 0x01, L"NVME_STATUS_INVALID_QUEUE_IDENTIFIER"},
    {1, 0x02, L"NVME_STATUS_MAX_QUEUE_SIZE_EXCEEDED"},
    {1, 0x03, L"NVME_STATUS_ABORT_COMMAND_LIMIT_EXCEEDED"},
    {1, 0x05, L"NVME_STATUS_ASYNC_EVENT_REQUEST_LIMIT_EXCEEDED"},
    {1, 0x06, L"NVME_STATUS_INVALID_FIRMWARE_SLOT"},
    {1, 0x07, L"NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
    {1, 0x08, L"NVME_STATUS_INVALID_INTERRUPT_VECTOR"},
    {1, 0x09, L"NVME_STATUS_INVALID_LOG_PAGE"},
    {1, 0x0A, L"NVME_STATUS_INVALID_FORMAT"},
    {1, 0x0B, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET"},
    {1, 0x0C, L"NVME_STATUS_INVALID_QUEUE_DELETION"},
    {1, 0x0D, L"NVME_STATUS_FEATURE_ID_NOT_SAVEABLE"},
    {1, 0x0E, L"NVME_STATUS_FEATURE_NOT_CHANGEABLE"},
    {1, 0x0F, L"NVME_STATUS_FEATURE_NOT_NAMESPACE_SPECIFIC"},
    {1, 0x10, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_NVM_SUBSYSTEM_RESET"},
    {1, 0x11, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_RESET"},
    {1, 0x12, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_MAX_TIME_VIOLATION"},
    {1, 0x13, L"NVME_STATUS_FIRMWARE_ACTIVATION_PROHIBITED"},
    {1, 0x14, L"NVME_STATUS_OVERLAPPING_RANGE"},
    {1, 0x15, L"NVME_STATUS_NAMESPACE_INSUFFICIENT_CAPACITY"},
    {1, 0x16, L"NVME_STATUS_NAMESPACE_IDENTIFIER_UNAVAILABLE"},
    {1, 0x18, L"NVME_STATUS_NAMESPACE_ALREADY_ATTACHED"},
    {1, 0x19, L"NVME_STATUS_NAMESPACE_IS_PRIVATE"},
    {1, 0x1A, L"NVME_STATUS_NAMESPACE_NOT_ATTACHED"},
    {1, 0x1B, L"NVME_STATUS_NAMESPACE_THIN_PROVISIONING_NOT_SUPPORTED"},
    {1, 0x1C, L"NVME_STATUS_CONTROLLER_LIST_INVALID"},
    {1, 0x80, L"NVME_STATUS_NVM_CONFLICTING_ATTRIBUTES"},
    {1, 0x81, L"NVME_STATUS_NVM_INVALID_PROTECTION_INFORMATION"},
    {1, 0x82, L"NVME_STATUS_NVM_ATTEMPTED_WRITE_TO_READ_ONLY_RANGE"},
    {2, 0x80, L"NVME_STATUS_NVM_WRITE_FAULT"},
    {2, 0x81, L"NVME_STATUS_NVM_UNRECOVERED_READ_ERROR"},
    {2, 0x82, L"NVME_STATUS_NVM_END_TO_END_GUARD_CHECK_ERROR"},
    {2, 0x83, L"NVME_STATUS_NVM_END_TO_END_APPLICATION_TAG_CHECK_ERROR"},
    {2, 0x84, L"NVME_STATUS_NVM_END_TO_END_REFERENCE_TAG_CHECK_ERROR"},
    {2, 0x85, L"NVME_STATUS_NVM_COMPARE_FAILURE"},
    {2, 0x86, L"NVME_STATUS_NVM_ACCESS_DENIED"},
    {2, 0x87, L"NVME_STATUS_NVM_DEALLOCATED_OR_UNWRITTEN_LOGICAL_BLOCK"},
};

TEST(NvmeStatusText, NamesEveryStatusOfTheTable) {
  for (const StatusCase& c : kNamedStatuses) {
    // The trace prints both numbers in decimal, so a mismatch in row {1, 0x10} is reported as
    // 1/16.
    EXPECT_EQ(NvmeStatusToText(c.type, c.code), c.text) << c.type << "/" << c.code;
  }
}

TEST(NvmeStatusText, EveryOtherStatusFallsBackToItsNumbers) {
  // The type has 3 bits and the code 8, so 8 * 256 = 2048 pairs cover what a status word can hold.
  for (std::uint32_t type = 0; type < 8; ++type) {
    for (std::uint32_t code = 0; code < 256; ++code) {
      // The table itself decides what counts as named, so a row added above is left out here
      // without further change. Gaps inside a type, such as 0x04 and 0x17 of type 1, are still
      // tested.
      const bool named = std::any_of(std::begin(kNamedStatuses), std::end(kNamedStatuses),
                                     [&](const StatusCase& c) { return c.type == type && c.code == code; });
      if (named) continue;
      const std::wstring text = NvmeStatusToText(type, code);
      // rfind() with position 0 can match at the very start alone, which makes this a prefix test.
      ASSERT_EQ(text.rfind(L"UNKNOWN SCT=", 0), 0u) << type << "/" << code;
    }
  }
  // The fallback's form: each value in hexadecimal, then in decimal.
  EXPECT_EQ(NvmeStatusToText(1, 0x04), L"UNKNOWN SCT=0x1(1), SC=0x4(4)");
  EXPECT_EQ(NvmeStatusToText(1, 0x17), L"UNKNOWN SCT=0x1(1), SC=0x17(23)");
  EXPECT_EQ(NvmeStatusToText(7, 0x80), L"UNKNOWN SCT=0x7(7), SC=0x80(128)");
}

// The type sits in bits 11:9 and the code in bits 8:1, so 0x0FFE masks what decides failure. Bit 0
// and bits 15:12 must not count.
TEST(NvmeStatusText, AStatusWordFailsOnlyThroughItsTypeOrCode) {
  EXPECT_FALSE(NvmeStatusFailed(0x0000));
  EXPECT_FALSE(NvmeStatusFailed(0x0001));  // phase tag only
  EXPECT_FALSE(NvmeStatusFailed(0xF001));  // retry, more and do-not-retry bits
  // Bit 1 is the lowest bit of the code: type 0, code 1.
  EXPECT_TRUE(NvmeStatusFailed(0x0002));
  // Bit 9 is the lowest bit of the type: type 1, code 0, a failure although the code is zero.
  EXPECT_TRUE(NvmeStatusFailed(0x0200));
  // Generic status 80h and above (LBA out of range): the code's top bit is bit 8.
  EXPECT_TRUE(NvmeStatusFailed(0x0100));
  // 0x0109 has the phase tag set and (0x109 >> 1) & 0xFF = 0x84 as its code.
  EXPECT_TRUE(NvmeStatusFailed(0x0109));
  // Invalid firmware image: type 1, code 7.
  const NVMeStatusWord status = (1u << 9) | (7u << 1) | 1u;
  // The word is 0x200 + 0x0E + 1 = 0x20F; its set phase tag must not leak into the code.
  EXPECT_EQ(NvmeStatusCodeType(status), 1u);
  EXPECT_EQ(NvmeStatusCode(status), 7u);
}

TEST(NvmeStatusText, AHostResultNamesARefusalByItsStatusAndAFailedRequestByTheSystem) {
  const NVMeStatusWord invalidLogPage = (1u << 9) | (0x09u << 1);
  // The status word 0x212 is first wrapped into a host result, from which HostResultText() must
  // recover type 1 and code 9. The bare 5 below is not wrapped this way and gets the system's
  // text.
  EXPECT_EQ(HostResultText(platform::win32::NvmeStatusError(invalidLogPage)),
            L"SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE");
  EXPECT_EQ(HostResultText(5), L"Permission denied(0x5)");
}

TEST(NvmeStatusText, SystemErrorIsTheSystemTextWithoutLineBreaksAndTheCode) {
  // System messages on Windows end in a line break, which would split a log line, hence the
  // separate search for both break characters.
  const std::wstring text = SystemErrorToText(5);
  EXPECT_EQ(text, L"Permission denied(0x5)");
  EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
  // A code the system has no message for keeps only the parenthesised code.
  EXPECT_EQ(SystemErrorToText(0xDEAD), L"(0xDEAD)");
}

}  // namespace
}  // namespace flox
