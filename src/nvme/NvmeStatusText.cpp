/*
 * Turns the numeric results of drive requests into readable text and writes failures to the log.
 * One 32-bit result can carry either a system error or a wrapped NVMe status word, and
 * HostResultText tells them apart. A system error gets its message from the platform; a status
 * word is split into type and code, which are looked up together in a constant table.
 * LogHostFailure builds on that text. The functions share no changing state, so they can be called
 * in any order.
 */
#include "nvme/NvmeStatusText.h"

#include <algorithm>
#include <iterator>

#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/StorageStack.h"
#include "platform/SystemMessage.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// A status code's type follows from the kind of code it is.
struct StatusName {
  // The overload picks the type from the enumeration of the code, so a table row cannot pair a
  // code with the wrong type. This matters because the same number recurs across types: code 0 is
  // success as a generic status but an invalid completion queue as a command specific one.
  constexpr StatusName(wire::NvmeGenericStatus sc, const wchar_t* name)
      : type(wire::kNvmeTypeGeneric), code(sc), text(name) {}
  constexpr StatusName(wire::NvmeCommandSpecificStatus sc, const wchar_t* name)
      : type(wire::kNvmeTypeCommandSpecific), code(sc), text(name) {}
  constexpr StatusName(wire::NvmeMediaErrorStatus sc, const wchar_t* name)
      : type(wire::kNvmeTypeMediaError), code(sc), text(name) {}
  // Type and code form the key of a row together; neither identifies a status alone.
  std::uint32_t type;
  std::uint32_t code;
  // Points at a string literal, which lives as long as the program, so the row owns nothing.
  const wchar_t* text;
};

// Generic command status, command specific status, media and data integrity errors, with
// the status codes NVMe controllers report.
constexpr StatusName kStatusNames[] = {
    {wire::kNvmeSuccessCompletion, L"NVME_STATUS_SUCCESS_COMPLETION"},
    {wire::kNvmeInvalidCommandOpcode, L"NVME_STATUS_INVALID_COMMAND_OPCODE"},
    {wire::kNvmeInvalidFieldInCommand, L"NVME_STATUS_INVALID_FIELD_IN_COMMAND"},
    {wire::kNvmeCommandIdConflict, L"NVME_STATUS_COMMAND_ID_CONFLICT"},
    {wire::kNvmeDataTransferError, L"NVME_STATUS_DATA_TRANSFER_ERROR"},
    {wire::kNvmeAbortedPowerLossNotification, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_POWER_LOSS_NOTIFICATION"},
    {wire::kNvmeInternalDeviceError, L"NVME_STATUS_INTERNAL_DEVICE_ERROR"},
    {wire::kNvmeCommandAbortRequested, L"NVME_STATUS_COMMAND_ABORT_REQUESTED"},
    {wire::kNvmeAbortedSqDeletion, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_SQ_DELETION"},
    {wire::kNvmeAbortedFailedFusedCommand, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_FAILED_FUSED_COMMAND"},
    {wire::kNvmeAbortedMissingFusedCommand, L"NVME_STATUS_COMMAND_ABORTED_DUE_TO_FAILED_MISSING_COMMAND"},
    {wire::kNvmeInvalidNamespaceOrFormat, L"NVME_STATUS_INVALID_NAMESPACE_OR_FORMAT"},
    {wire::kNvmeCommandSequenceError, L"NVME_STATUS_COMMAND_SEQUENCE_ERROR"},
    {wire::kNvmeInvalidSglLastSegmentDescriptor, L"NVME_STATUS_INVALID_SGL_LAST_SEGMENT_DESCR"},
    {wire::kNvmeInvalidNumberOfSglDescriptors, L"NVME_STATUS_INVALID_NUMBER_OF_SGL_DESCR"},
    {wire::kNvmeDataSglLengthInvalid, L"NVME_STATUS_DATA_SGL_LENGTH_INVALID"},
    {wire::kNvmeMetadataSglLengthInvalid, L"NVME_STATUS_METADATA_SGL_LENGTH_INVALID"},
    {wire::kNvmeSglDescriptorTypeInvalid, L"NVME_STATUS_SGL_DESCR_TYPE_INVALID"},
    {wire::kNvmeInvalidUseOfControllerMemoryBuffer, L"NVME_STATUS_INVALID_USE_OF_CONTROLLER_MEMORY_BUFFER"},
    {wire::kNvmePrpOffsetInvalid, L"NVME_STATUS_PRP_OFFSET_INVALID"},
    {wire::kNvmeAtomicWriteUnitExceeded, L"NVME_STATUS_ATOMIC_WRITE_UNIT_EXCEEDED"},
    {wire::kNvmeLbaOutOfRange, L"NVME_STATUS_NVM_LBA_OUT_OF_RANGE"},
    {wire::kNvmeCapacityExceeded, L"NVME_STATUS_NVM_CAPACITY_EXCEEDED"},
    {wire::kNvmeNamespaceNotReady, L"NVME_STATUS_NVM_NAMESPACE_NOT_READY"},
    {wire::kNvmeReservationConflict, L"NVME_STATUS_NVM_RESERVATION_CONFLICT"},
    {wire::kNvmeFormatInProgress, L"NVME_STATUS_FORMAT_IN_PROGRESS"},
    {wire::kNvmeCompletionQueueInvalid, L"NVME_STATUS_COMPLETION_QUEUE_INVALID"},
    {wire::kNvmeInvalidQueueIdentifier, L"NVME_STATUS_INVALID_QUEUE_IDENTIFIER"},
    {wire::kNvmeMaxQueueSizeExceeded, L"NVME_STATUS_MAX_QUEUE_SIZE_EXCEEDED"},
    {wire::kNvmeAbortCommandLimitExceeded, L"NVME_STATUS_ABORT_COMMAND_LIMIT_EXCEEDED"},
    {wire::kNvmeAsyncEventRequestLimitExceeded, L"NVME_STATUS_ASYNC_EVENT_REQUEST_LIMIT_EXCEEDED"},
    {wire::kNvmeInvalidFirmwareSlot, L"NVME_STATUS_INVALID_FIRMWARE_SLOT"},
    {wire::kNvmeInvalidFirmwareImage, L"NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
    {wire::kNvmeInvalidInterruptVector, L"NVME_STATUS_INVALID_INTERRUPT_VECTOR"},
    {wire::kNvmeInvalidLogPage, L"NVME_STATUS_INVALID_LOG_PAGE"},
    {wire::kNvmeInvalidFormat, L"NVME_STATUS_INVALID_FORMAT"},
    {wire::kNvmeActivationRequiresConventionalReset, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET"},
    {wire::kNvmeInvalidQueueDeletion, L"NVME_STATUS_INVALID_QUEUE_DELETION"},
    {wire::kNvmeFeatureIdNotSaveable, L"NVME_STATUS_FEATURE_ID_NOT_SAVEABLE"},
    {wire::kNvmeFeatureNotChangeable, L"NVME_STATUS_FEATURE_NOT_CHANGEABLE"},
    {wire::kNvmeFeatureNotNamespaceSpecific, L"NVME_STATUS_FEATURE_NOT_NAMESPACE_SPECIFIC"},
    {wire::kNvmeActivationRequiresSubsystemReset, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_NVM_SUBSYSTEM_RESET"},
    {wire::kNvmeActivationRequiresReset, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_RESET"},
    {wire::kNvmeActivationRequiresMaxTimeViolation, L"NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_MAX_TIME_VIOLATION"},
    {wire::kNvmeActivationProhibited, L"NVME_STATUS_FIRMWARE_ACTIVATION_PROHIBITED"},
    {wire::kNvmeOverlappingRange, L"NVME_STATUS_OVERLAPPING_RANGE"},
    {wire::kNvmeNamespaceInsufficientCapacity, L"NVME_STATUS_NAMESPACE_INSUFFICIENT_CAPACITY"},
    {wire::kNvmeNamespaceIdentifierUnavailable, L"NVME_STATUS_NAMESPACE_IDENTIFIER_UNAVAILABLE"},
    {wire::kNvmeNamespaceAlreadyAttached, L"NVME_STATUS_NAMESPACE_ALREADY_ATTACHED"},
    {wire::kNvmeNamespaceIsPrivate, L"NVME_STATUS_NAMESPACE_IS_PRIVATE"},
    {wire::kNvmeNamespaceNotAttached, L"NVME_STATUS_NAMESPACE_NOT_ATTACHED"},
    {wire::kNvmeThinProvisioningNotSupported, L"NVME_STATUS_NAMESPACE_THIN_PROVISIONING_NOT_SUPPORTED"},
    {wire::kNvmeControllerListInvalid, L"NVME_STATUS_CONTROLLER_LIST_INVALID"},
    {wire::kNvmeConflictingAttributes, L"NVME_STATUS_NVM_CONFLICTING_ATTRIBUTES"},
    {wire::kNvmeInvalidProtectionInformation, L"NVME_STATUS_NVM_INVALID_PROTECTION_INFORMATION"},
    {wire::kNvmeWriteToReadOnlyRange, L"NVME_STATUS_NVM_ATTEMPTED_WRITE_TO_READ_ONLY_RANGE"},
    {wire::kNvmeWriteFault, L"NVME_STATUS_NVM_WRITE_FAULT"},
    {wire::kNvmeUnrecoveredReadError, L"NVME_STATUS_NVM_UNRECOVERED_READ_ERROR"},
    {wire::kNvmeEndToEndGuardCheckError, L"NVME_STATUS_NVM_END_TO_END_GUARD_CHECK_ERROR"},
    {wire::kNvmeEndToEndApplicationTagCheckError, L"NVME_STATUS_NVM_END_TO_END_APPLICATION_TAG_CHECK_ERROR"},
    {wire::kNvmeEndToEndReferenceTagCheckError, L"NVME_STATUS_NVM_END_TO_END_REFERENCE_TAG_CHECK_ERROR"},
    {wire::kNvmeCompareFailure, L"NVME_STATUS_NVM_COMPARE_FAILURE"},
    {wire::kNvmeAccessDenied, L"NVME_STATUS_NVM_ACCESS_DENIED"},
    {wire::kNvmeDeallocatedOrUnwrittenBlock, L"NVME_STATUS_NVM_DEALLOCATED_OR_UNWRITTEN_LOGICAL_BLOCK"},
};

}  // namespace

// This test and the two getters below keep the bit layout of the status word in one place, the
// wire helpers. Callers should use them instead of shifting bits on their own.
bool NvmeStatusFailed(NVMeStatusWord status) { return platform::wire::NvmeStatusWordFailed(status); }
std::uint32_t NvmeStatusCodeType(NVMeStatusWord status) { return platform::wire::NvmeStatusWordType(status); }
std::uint32_t NvmeStatusCode(NVMeStatusWord status) { return platform::wire::NvmeStatusWordCode(status); }

// Searches the table from the top for a row that matches both numbers. Type 1 with code 6, for
// example, gives the name for an invalid firmware slot, while type 0 with code 6 gives the one for
// an internal device error.
std::wstring NvmeStatusToText(std::uint32_t statusCodeType, std::uint32_t statusCode) {
  const auto row = std::find_if(std::begin(kStatusNames), std::end(kStatusNames), [&](const StatusName& name) {
    return name.type == statusCodeType && name.code == statusCode;
  });
  if (row != std::end(kStatusNames)) return row->text;
  // Codes without a row, such as vendor specific ones, still give usable text. Both numbers are
  // passed twice, for hexadecimal and decimal: type 7 with code 0x85 reads "UNKNOWN SCT=0x7(7),
  // SC=0x85(133)".
  return FormatText(L"UNKNOWN SCT=0x%X(%d), SC=0x%X(%d)", statusCodeType, statusCodeType, statusCode, statusCode);
}

// Puts the code behind the message, so the number remains even where the system has no text for
// it. Code 50 ends in "(0x32)".
std::wstring SystemErrorToText(std::uint32_t code) {
  std::wstring message = platform::SystemMessageText(code);
  // System messages commonly end in a line break, which would split a log entry. Breaks inside the
  // message go too, with no space put in their place.
  std::erase_if(message, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
  return FormatText(L"%s(0x%X)", message, code);
}

// Accepts the return value of a host operation as it is. The wrapped form is what ReadCommand of
// the Intel RST interface returns for a command the controller failed.
std::wstring HostResultText(std::uint32_t result) {
  // This test must precede the split below, because the low bits of a plain system error would
  // otherwise be read as an NVMe type and code.
  if (!platform::win32::IsNvmeStatusError(result)) return SystemErrorToText(result);
  // The status word sits in the low 16 bits; the upper half, which is no part of it, is masked off
  // before the narrowing.
  const auto status = static_cast<NVMeStatusWord>(result & 0xFFFF);
  const std::uint32_t sct = NvmeStatusCodeType(status);
  const std::uint32_t sc = NvmeStatusCode(status);
  return FormatText(L"SCT=0x%X, SC=0x%X, %s", sct, sc, NvmeStatusToText(sct, sc));
}

// Does not test the result, so a 0 would be logged as a failure too. Callers are expected to call
// it after they have found an error.
void LogHostFailure(std::wstring_view operation, std::uint32_t result) {
  // The view is copied into a string because a view need not end in a null character, which text
  // formatting with %s commonly relies on.
  WriteLog(L"[ERROR] %s failed - %s", std::wstring(operation), HostResultText(result));
}

}  // namespace flox
