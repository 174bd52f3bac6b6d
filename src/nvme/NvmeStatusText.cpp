#include "nvme/NvmeStatusText.h"

#include <algorithm>
#include <array>

#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/StorageStack.h"
#include "platform/SystemMessage.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

struct StatusName {
  std::uint32_t type;
  std::uint32_t code;
  const wchar_t* text;
};

// Generic command status (0), command specific status (1), media and data integrity
// errors (2), with the status codes NVMe controllers report.
constexpr std::array kStatusNames = {
    StatusName{0, 0x00, L"NVME_STATUS_SUCCESS_COMPLETION"},
    StatusName{0, 0x01, L"NVME_STATUS_INVALID_COMMAND_OPCODE"},
    StatusName{0, 0x02, L"NVME_STATUS_INVALID_FIELD_IN_COMMAND"},
    StatusName{0, 0x03, L"NVME_STATUS_COMMAND_ID_CONFLICT"},
    StatusName{0, 0x04, L"NVME_STATUS_DATA_TRANSFER_ERROR"},
    StatusName{0, 0x05, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_POWER_LOSS_NOTIFICATION"},
    StatusName{0, 0x06, L"NVME_STATUS_INTERNAL_DEVICE_ERROR"},
    StatusName{0, 0x07, L"NVME_STATUS_COMMAND_ABORT_REQUESTED"},
    StatusName{0, 0x08, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_SQ_DELETION"},
    StatusName{0, 0x09, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_FAILED_FUSED_COMMAND"},
    StatusName{0, 0x0A, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_FAILED_MISSING_COMMAND"},
    StatusName{0, 0x0B, L"NVME_STATUS_INVALID_NAMESPACE_OR_FORMAT"},
    StatusName{0, 0x0C, L"NVME_STATUS_COMMAND_SEQUENCE_ERROR"},
    StatusName{0, 0x0D, L"NVME_STATUS_INVALID_SGL_LAST_SEGMENT_DESCR"},
    StatusName{0, 0x0E, L"NVME_STATUS_INVALID_NUMBER_OF_SGL_DESCR"},
    StatusName{0, 0x0F, L"NVME_STATUS_DATA_SGL_LENGTH_INVALID"},
    StatusName{0, 0x10, L"NVME_STATUS_METADATA_SGL_LENGTH_INVALID"},
    StatusName{0, 0x11, L"NVME_STATUS_SGL_DESCR_TYPE_INVALID"},
    StatusName{0, 0x12, L"NVME_STATUS_INVALID_USE_OF_CONTROLLER_MEMORY_BUFFER"},
    StatusName{0, 0x13, L"NVME_STATUS_PRP_OFFSET_INVALID"},
    StatusName{0, 0x14, L"NVME_STATUS_ATOMIC_WRITE_UNIT_EXCEEDED"},
    StatusName{0, 0x80, L"NVME_STATUS_NVM_LBA_OUT_OF_RANGE"},
    StatusName{0, 0x81, L"NVME_STATUS_NVM_CAPACITY_EXCEEDED"},
    StatusName{0, 0x82, L"NVME_STATUS_NVM_NAMESPACE_NOT_READY"},
    StatusName{0, 0x83, L"NVME_STATUS_NVM_RESERVATION_CONFLICT"},
    StatusName{0, 0x84, L"NVME_STATUS_FORMAT_IN_PROGRESS"},
    StatusName{1, 0x00, L"NVME_STATUS_COMPLETION_QUEUE_INVALID"},
    StatusName{1, 0x01, L"NVME_STATUS_INVALID_QUEUE_IDENTIFIER"},
    StatusName{1, 0x02, L"NVME_STATUS_MAX_QUEUE_SIZE_EXCEEDED"},
    StatusName{1, 0x03, L"NVME_STATUS_ABORT_COMMAND_LIMIT_EXCEEDED"},
    StatusName{1, 0x05, L"NVME_STATUS_ASYNC_EVENT_REQUEST_LIMIT_EXCEEDED"},
    StatusName{1, 0x06, L"NVME_STATUS_INVALID_FIRMWARE_SLOT"},
    StatusName{1, 0x07, L"NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
    StatusName{1, 0x08, L"NVME_STATUS_INVALID_INTERRUPT_VECTOR"},
    StatusName{1, 0x09, L"NVME_STATUS_INVALID_LOG_PAGE"},
    StatusName{1, 0x0A, L"NVME_STATUS_INVALID_FORMAT"},
    StatusName{1, 0x0B, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET"},
    StatusName{1, 0x0C, L"NVME_STATUS_INVALID_QUEUE_DELETION"},
    StatusName{1, 0x0D, L"NVME_STATUS_FEATURE_ID_NOT_SAVEABLE"},
    StatusName{1, 0x0E, L"NVME_STATUS_FEATURE_NOT_CHANGEABLE"},
    StatusName{1, 0x0F, L"NVME_STATUS_FEATURE_NOT_NAMESPACE_SPECIFIC"},
    StatusName{1, 0x10, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_NVM_SUBSYSTEM_RESET"},
    StatusName{1, 0x11, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_RESET"},
    StatusName{1, 0x12, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_MAX_TIME_VIOLATION"},
    StatusName{1, 0x13, L"NVME_STATUS_FIRMWARE_ACTIVATION_PROHIBITED"},
    StatusName{1, 0x14, L"NVME_STATUS_OVERLAPPING_RANGE"},
    StatusName{1, 0x15, L"NVME_STATUS_NAMESPACE_INSUFFICIENT_CAPACITY"},
    StatusName{1, 0x16, L"NVME_STATUS_NAMESPACE_IDENTIFIER_UNAVAILABLE"},
    StatusName{1, 0x18, L"NVME_STATUS_NAMESPACE_ALREADY_ATTACHED"},
    StatusName{1, 0x19, L"NVME_STATUS_NAMESPACE_IS_PRIVATE"},
    StatusName{1, 0x1A, L"NVME_STATUS_NAMESPACE_NOT_ATTACHED"},
    StatusName{1, 0x1B, L"NVME_STATUS_NAMESPACE_THIN_PROVISIONING_NOT_SUPPORTED"},
    StatusName{1, 0x1C, L"NVME_STATUS_CONTROLLER_LIST_INVALID"},
    StatusName{1, 0x80, L"NVME_STATUS_NVM_CONFLICTING_ATTRIBUTES"},
    StatusName{1, 0x81, L"NVME_STATUS_NVM_INVALID_PROTECTION_INFORMATION"},
    StatusName{1, 0x82, L"NVME_STATUS_NVM_ATTEMPTED_WRITE_TO_READ_ONLY_RANGE"},
    StatusName{2, 0x80, L"NVME_STATUS_NVM_WRITE_FAULT"},
    StatusName{2, 0x81, L"NVME_STATUS_NVM_UNRECOVERED_READ_ERROR"},
    StatusName{2, 0x82, L"NVME_STATUS_NVM_END_TO_END_GUARD_CHECK_ERROR"},
    StatusName{2, 0x83, L"NVME_STATUS_NVM_END_TO_END_APPLICATION_TAG_CHECK_ERROR"},
    StatusName{2, 0x84, L"NVME_STATUS_NVM_END_TO_END_REFERENCE_TAG_CHECK_ERROR"},
    StatusName{2, 0x85, L"NVME_STATUS_NVM_COMPARE_FAILURE"},
    StatusName{2, 0x86, L"NVME_STATUS_NVM_ACCESS_DENIED"},
    StatusName{2, 0x87, L"NVME_STATUS_NVM_DEALLOCATED_OR_UNWRITTEN_LOGICAL_BLOCK"},
};

}  // namespace

bool NvmeStatusFailed(NVMeStatusWord status) { return platform::wire::NvmeStatusWordFailed(status); }
std::uint32_t NvmeStatusCodeType(NVMeStatusWord status) { return (status >> 9) & 7u; }
std::uint32_t NvmeStatusCode(NVMeStatusWord status) { return (status >> 1) & 0xFFu; }

std::wstring NvmeStatusToText(std::uint32_t statusCodeType, std::uint32_t statusCode) {
  const auto row = std::find_if(kStatusNames.begin(), kStatusNames.end(), [&](const StatusName& name) {
    return name.type == statusCodeType && name.code == statusCode;
  });
  if (row != kStatusNames.end()) return row->text;
  return FormatText(L"UNKNOWN SCT=0x%X(%d), SC=0x%X(%d)", statusCodeType, statusCodeType, statusCode,
                    statusCode);
}

std::wstring SystemErrorToText(std::uint32_t code) {
  std::wstring message = platform::SystemMessageText(code);
  std::erase_if(message, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
  return FormatText(L"%s(0x%X)", message, code);
}

std::wstring HostResultText(std::uint32_t result) {
  if (!platform::win32::IsNvmeStatusError(result)) return SystemErrorToText(result);
  const auto status = static_cast<NVMeStatusWord>(result & 0xFFFF);
  const std::uint32_t sct = NvmeStatusCodeType(status);
  const std::uint32_t sc = NvmeStatusCode(status);
  return FormatText(L"SCT=0x%X, SC=0x%X, %s", sct, sc, NvmeStatusToText(sct, sc));
}

void LogHostFailure(std::wstring_view operation, std::uint32_t result) {
  WriteLog(L"[ERROR] %s failed - %s", std::wstring(operation), HostResultText(result));
}

}  // namespace flox
