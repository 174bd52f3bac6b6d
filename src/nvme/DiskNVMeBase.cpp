/*
 * Carries out identify, log page, power-state and firmware requests on an NVMe drive through
 * HostInterface, whose type follows the transport. The interface has to exist before a request is
 * made; each operation checks it, opens a control handle of its own and gives up early if either
 * is absent. Simple reads share ReadBuffer, and both power-state setters read the current table
 * before they send it back. Failures are mostly logged here, so callers get little more than
 * success or failure.
 */
#include "nvme/DiskNVMeBase.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ata/CommandErrors.h"
#include "ata/DeviceOpen.h"
#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kNamespaceOne = 1;
constexpr std::uint32_t kApstEnabled = wire::kNvmeApstEnable;

// Statuses with which a controller commits an image but runs it only after a reset.
bool ActivationAwaitsReset(std::uint32_t returnCode) {
  // A larger value cannot be a status half-word, and the cast below would cut it down to one that
  // might match by chance.
  if (returnCode > 0xFFFF) return false;
  const auto status = static_cast<NVMeStatusWord>(returnCode);
  const std::uint32_t code = NvmeStatusCode(status);
  return NvmeStatusCodeType(status) == wire::kNvmeTypeCommandSpecific &&
         (code == wire::kNvmeActivationRequiresConventionalReset ||
          code == wire::kNvmeActivationRequiresSubsystemReset || code == wire::kNvmeActivationRequiresReset);
}

// The firmware requests bring the controller's status half-word back as their return code.
std::wstring FirmwareFailureText(std::uint32_t returnCode, const std::wstring& message) {
  // A code that fits a status half-word and reports failure is put into words; for anything else
  // the caller's message is used.
  if (returnCode != 0 && returnCode <= 0xFFFF && NvmeStatusFailed(static_cast<NVMeStatusWord>(returnCode))) {
    return HostResultText(platform::win32::NvmeStatusError(static_cast<NVMeStatusWord>(returnCode)));
  }
  return message;
}

}  // namespace

// The handle has to match the interface: the in-box transport talks to the drive itself, the
// others go through the SCSI port, where ScsiBus tells the requests which bus is meant.
platform::Handle CDiskNVMeBase::OpenControlHandle() const {
  return Transport == TRANSPORT_NVME_INBOX ? OpenDriveHandle() : OpenScsiPortHandle();
}

std::unique_ptr<CHostDiskInterface> CDiskNVMeBase::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CHostNVMeDiskInterfaceWinInbox>();
  return std::make_unique<CHostNVMeDiskInterfaceWinIRST>();
}

// The old interface is destroyed before the new one is made, so the two never exist together.
bool CDiskNVMeBase::CreateInterface() {
  HostInterface.reset();
  HostInterface = MakeInterface(Transport == TRANSPORT_NVME_INBOX);
  return HostInterface != nullptr;
}

std::wstring CDiskNVMeBase::GetModelTypeName() { return L"UNKNOWN"; }
std::wstring CDiskNVMeBase::GetInternalFWVersion() { return L"UNKNOWN"; }

// Asks the controller, unlike GetInternalFWVersion above, which has a fixed answer. A missing
// interface, a bad handle or a failed request all give "UNKNOWN" and are not logged here.
std::wstring CDiskNVMeBase::ReadInternalFWVersion() {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return L"UNKNOWN";
  std::array<std::uint8_t, 8> version {};
  NVMeStatusWord status = 0;
  if (HostInterface->NVMe_GetInternalFWVersion(handle.Get(), &status, version.data(), ScsiBus) != 0) {
    return L"UNKNOWN";
  }
  // The version may fill all eight bytes without a terminating zero; the search then stops at the
  // end of the array.
  const auto end = std::find(version.begin(), version.end(), 0);
  return platform::AnsiToWide(std::string(version.begin(), end));
}

// Runs one read that fills exactly size bytes. The request gets the handle and a zeroed block and
// returns 0 for success. It is called only after the interface check, so the lambdas below may use
// HostInterface directly.
template <class Request>
bool CDiskNVMeBase::ReadBuffer(std::vector<std::uint8_t>& buffer, std::int32_t& length, std::uint32_t size,
                               std::wstring_view operation, Request request) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR] %s : Please check the interface with handle value", std::wstring(operation));
    return false;
  }
  std::vector<std::uint8_t> data(size, 0);
  if (const std::uint32_t error = request(handle.Get(), data.data()); error != 0) {
    LogHostFailure(operation, error);
    return false;
  }
  // The caller's buffer and length change only here, after success; a failed read leaves the
  // earlier contents in place.
  buffer = std::move(data);
  length = static_cast<std::int32_t>(size);
  return true;
}

bool CDiskNVMeBase::GetIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
  return ReadBuffer(buffer, length, kNvmeDataBytes, L"NVMe_IdentifyController",
                    [&](platform::Handle handle, std::uint8_t* data) {
                      return HostInterface->NVMe_IdentifyController(handle, data, ScsiBus);
                    });
}

bool CDiskNVMeBase::GetNamespaceIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
  return ReadBuffer(buffer, length, kNvmeDataBytes, L"NVMe_IdentifyNamespace",
                    [&](platform::Handle handle, std::uint8_t* data) {
                      return HostInterface->NVMe_IdentifyNamespace(handle, kNamespaceOne, data, ScsiBus);
                    });
}

bool CDiskNVMeBase::GetSMARTData(std::vector<std::uint8_t>& smart, std::int32_t& smartLength,
                                 std::vector<std::uint8_t>& thresholds, std::int32_t& thresholdsLength) {
  const bool read = ReadBuffer(smart, smartLength, wire::kNvmeSmartHealthBytes, L"NVMe_GetLogPage",
                               [&](platform::Handle handle, std::uint8_t* data) {
                                 return HostInterface->NVMe_GetLogPage(handle, wire::kNvmeLogSmartHealth, data,
                                                                       wire::kNvmeSmartHealthBytes, ScsiBus);
                               });
  // The health log is the only page read, so thresholds left from an earlier read are emptied. If
  // the read fails, all four outputs stay as they were.
  if (read) {
    thresholds.clear();
    thresholdsLength = 0;
  }
  return read;
}

// Reads the power-state transition table into buffer; select is the NVMe selector, where 0 asks
// for the current values. dword0 may be null when the caller does not need the completion value.
bool CDiskNVMeBase::GetAPSTFeature(std::uint8_t select, std::uint8_t* buffer, std::uint32_t* dword0) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR] NVMe_GetFeature : Please check the interface with handle value");
    return false;
  }
  std::uint32_t completion = 0;
  const std::uint32_t error =
      HostInterface->NVMe_GetFeature(handle.Get(), wire::kNvmeFeatureApst, select, &completion, buffer, ScsiBus);
  if (error != 0) {
    LogHostFailure(L"NVMe_GetFeature", error);
    return false;
  }
  if (dword0 != nullptr) *dword0 = completion;
  return true;
}

// Shared last step of both setters. value carries the enable bit, table the whole transition
// table, and operation is only the name used in the log.
bool CDiskNVMeBase::SendApstFeature(std::uint32_t value, const std::uint8_t* table, std::int32_t vendorForm,
                                    const char* operation) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR] NVMe_SetFeature : Please check the interface with handle value");
    return false;
  }
  NVMeStatusWord status = 0;
  std::uint32_t dword0 = 0;
  std::uint32_t error = HostInterface->NVMe_SetFeature(handle.Get(), &status, wire::kNvmeFeatureApst, 0, value, table,
                                                       &dword0, ScsiBus, vendorForm);
  // The standard host interfaces have no Set Features of their own.
  if (error == platform::win32::kNotSupported) {
    WriteLog(L"[ERROR][%S] This disk doesn't support this feature!!!", std::string(operation));
    return false;
  }
  // A return of 0 only says that the request went through; the controller's own verdict comes in
  // status. Turning it into an error code lets both kinds of failure share the log call below.
  if (error == 0 && NvmeStatusFailed(status)) error = platform::win32::NvmeStatusError(status);
  if (error != 0) {
    LogHostFailure(L"NVMe_SetFeature", error);
    return false;
  }
  return true;
}

// Changes the idle times of the first four entries and leaves the rest of the table as the drive
// reported it. If the table cannot be read, nothing is sent, since a zeroed table would wipe the
// power states. Success also leaves the feature switched on, because the enable value goes with
// the table.
bool CDiskNVMeBase::SetAPSTIdleTimes(std::uint32_t t0, std::uint32_t t1, std::uint32_t t2, std::uint32_t t3) {
  std::vector<std::uint8_t> table(kNvmeDataBytes, 0);
  if (!GetAPSTFeature(0, table.data())) return false;
  const std::uint32_t times[4] = {t0, t1, t2, t3};
  for (std::size_t entry = 0; entry < 4; ++entry) {
    // The entry keeps its idle transition power state; only the idle time changes.
    std::uint8_t* idleTime =
        table.data() + wire::NvmeApstEntryOffset(entry) + offsetof(wire::NvmeApstEntry, IdleTimePriorToTransition);
    wire::WriteLe(idleTime, wire::kNvmeApstIdleTimeBytes, times[entry]);
  }
  return SendApstFeature(kApstEnabled, table.data(), 0, "CDiskNVMeBase::SetAPSTIdleTimes");
}

// The table just read is sent back unchanged, so switching the feature off and on does not lose
// the idle times.
bool CDiskNVMeBase::SetAPSTEnabled(bool enabled) {
  std::vector<std::uint8_t> table(kNvmeDataBytes, 0);
  if (!GetAPSTFeature(0, table.data())) return false;
  // In the family's own form, inside the vendor-mode bracket the Morvin controllers want
  // for a Set Features that carries the table.
  return SendApstFeature(enabled ? kApstEnabled : 0, table.data(), 1, "CDiskNVMeBase::SetAPSTEnabled");
}

bool CDiskNVMeBase::GetFWSlotInfo(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
  constexpr const char* kName = "CDiskNVMeBase::GetFWSlotInfo";
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR][%S-%d] Please check the interface with handle value", kName, 372);
    return false;
  }
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  const std::uint32_t error =
      HostInterface->NVMe_GetLogPage(handle.Get(), wire::kNvmeLogFirmwareSlots, data.data(), kNvmeDataBytes, ScsiBus);
  if (error != 0) {
    // A controller status has a readable text; other errors are logged as a bare number.
    if (platform::win32::IsNvmeStatusError(error)) {
      LogHostFailure(L"NVMe_GetLogPage", error);
    } else {
      WriteLog(L"[ERROR][%S-%d] GetLogPage return Error(%d)", kName, 368, error);
    }
    return false;
  }
  buffer = std::move(data);
  length = static_cast<std::int32_t>(kNvmeDataBytes);
  return true;
}

// Returns 1 on success and 0 on failure. The steps build on each other: find the active slot,
// download the image, then activate it in that slot.
std::int32_t CDiskNVMeBase::UpdateFW(void* progressContext, const std::wstring& firmwarePath,
                                     ProgressFunction progress) {
  std::vector<std::uint8_t> slots;
  std::int32_t slotsLength = 0;
  // Done before the image is sent, so a drive that cannot name its active slot is left untouched.
  if (!GetFWSlotInfo(slots, slotsLength)) {
    WriteLog(L"[ERROR][%S-%d] Getting fw slot-information failed!!!", "CDiskNVMeBase::UpdateFW", 295);
    return 0;
  }
  // Bits 2:0 of Active Firmware Info: the slot the running firmware was loaded from.
  const auto activeSlot = static_cast<std::uint8_t>(slots[0] & wire::kNvmeActiveSlotMask);
  slots.clear();

  constexpr const char* kName = "CDiskNVMeBase::UpdateFW";
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR][%S] Please check the interface with handle value", std::string(kName));
    return 0;
  }
  std::wstring message;
  std::uint32_t returnCode = 0;
  // Here and in NVMe_ActivateFW a return of 0 means failure, the reverse of the other requests in
  // this class.
  if (HostInterface->NVMe_DownloadFWFile(handle.Get(), firmwarePath, &returnCode, message, ScsiBus,
                                         {progress, progressContext}) == 0) {
    WriteLog(L"[ERROR][%S] NVMe_DownloadFWFile failed - %s", std::string(kName),
             FirmwareFailureText(returnCode, message));
    return 0;
  }
  // Cleared so that a code left by the download is not taken for the result of the activation.
  returnCode = 0;
  if (HostInterface->NVMe_ActivateFW(handle.Get(), activeSlot, &returnCode, message, ScsiBus) == 0) {
    WriteLog(L"[ERROR][%S] NVMe_ActivateFW failed - %s", std::string(kName), message);
    return 0;
  }
  // The driver taking the request is not the controller taking the image: a refused commit
  // leaves the old firmware in the slot.
  if (returnCode != 0 && ActivationAwaitsReset(returnCode)) {
    WriteLog(L"[WARNING][%S] The new firmware runs after the next reset - %s", std::string(kName),
             FirmwareFailureText(returnCode, message));
  } else if (returnCode != 0) {
    WriteLog(L"[ERROR][%S] NVMe_ActivateFW failed - %s", std::string(kName),
             FirmwareFailureText(returnCode, FormatText(L"return code 0x%X", returnCode)));
    return 0;
  }
  return 1;
}

// Saves one log page to a file as raw bytes. Failed requests are logged as warnings, but the
// caller still gets false.
bool CDiskNVMeBase::GetLogPage_BIN(std::int32_t logId, const std::wstring& filePath) {
  if (!HostInterface) {
    WriteLog(L"[ERROR] GetLogPage_BIN : Interface is NULL !!!! ");
    return false;
  }
  DeviceHandle handle(OpenControlHandle());
  if (!handle.IsValid()) {
    WriteLog(L"[ERROR] GetLogPage_BIN : GetNVMeControlHandle INVALUD_HOBJET!!!! ");
    return false;
  }
  // Only the low byte selects the page, so 0x102 reads page 2.
  const auto page = static_cast<std::uint8_t>(logId & 0xFF);
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  const std::uint32_t error = HostInterface->NVMe_GetLogPage(handle.Get(), page, data.data(), kNvmeDataBytes, ScsiBus);
  // The drive is no longer needed, so its handle is not held while the file is written.
  handle.Close();
  if (error != 0) {
    if (platform::win32::IsNvmeStatusError(error)) {
      WriteLog(L"[WARNING] NVMe_GetLogPage(%d) failed - %s", page, HostResultText(error));
    } else {
      WriteLog(L"[WARNING] NVMe_GetLogPage(%d) return Error(%d)", page, error);
    }
    return false;
  }
  // The length is passed explicitly because the page is binary and a zero byte must not end it.
  if (!platform::ReplaceFile(filePath, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
    WriteLog(L"[ERROR] GetLogPage_BIN : Opening the file(%s) failed!!", filePath);
    return false;
  }
  return true;
}

}  // namespace flox
