#include "nvme/DiskNVMeBase.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ata/CommandErrors.h"
#include "ata/DeviceOpen.h"
#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

constexpr std::uint8_t kLogSmartHealth = 0x02;
constexpr std::uint8_t kLogFirmwareSlots = 0x03;
constexpr std::uint8_t kFeatureApst = 0x0C;
constexpr std::uint32_t kSmartBytes = 512;
constexpr std::uint32_t kNamespaceOne = 1;
constexpr std::uint8_t kOpcodeSetFeatures = 0x09;
constexpr std::size_t kApstEntryBytes = 8;
constexpr std::uint8_t kActiveSlotMask = 0x07;

}  // namespace

platform::Handle CDiskNVMeBase::OpenControlHandle() const {
  return Transport == TRANSPORT_NVME_INBOX ? OpenDriveHandle() : OpenScsiPortHandle();
}

std::unique_ptr<CHostDiskInterface> CDiskNVMeBase::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CHostNVMeDiskInterfaceWinInbox>();
  return std::make_unique<CHostNVMeDiskInterfaceWinIRST>();
}

bool CDiskNVMeBase::CreateInterface() {
  HostInterface.reset();
  HostInterface = MakeInterface(Transport == TRANSPORT_NVME_INBOX);
  return HostInterface != nullptr;
}

std::wstring CDiskNVMeBase::GetModelTypeName() { return L"UNKNOWN"; }
std::wstring CDiskNVMeBase::GetInternalFWVersion() { return L"UNKNOWN"; }

std::wstring CDiskNVMeBase::ReadInternalFWVersion() {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return L"UNKNOWN";
  std::array<std::uint8_t, 8> version {};
  NVMeStatusWord status = 0;
  if (HostInterface->NVMe_GetInternalFWVersion(handle.Get(), &status, version.data(), ScsiBus) != 0) {
    return L"UNKNOWN";
  }
  const auto end = std::find(version.begin(), version.end(), 0);
  return platform::AnsiToWide(std::string(version.begin(), end));
}

template <class Request>
bool CDiskNVMeBase::ReadBuffer(std::vector<std::uint8_t>& buffer, std::int32_t& length, std::uint32_t size,
                               Request request) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return false;
  std::vector<std::uint8_t> data(size, 0);
  if (request(handle.Get(), data.data()) != 0) return false;
  buffer = std::move(data);
  length = static_cast<std::int32_t>(size);
  return true;
}

bool CDiskNVMeBase::GetIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
  return ReadBuffer(buffer, length, kNvmeDataBytes, [&](platform::Handle handle, std::uint8_t* data) {
    return HostInterface->NVMe_IdentifyController(handle, data, ScsiBus);
  });
}

bool CDiskNVMeBase::GetNamespaceIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
  return ReadBuffer(buffer, length, kNvmeDataBytes, [&](platform::Handle handle, std::uint8_t* data) {
    return HostInterface->NVMe_IdentifyNamespace(handle, kNamespaceOne, data, ScsiBus);
  });
}

bool CDiskNVMeBase::GetSMARTData(std::vector<std::uint8_t>& smart, std::int32_t& smartLength,
                                 std::vector<std::uint8_t>& thresholds, std::int32_t& thresholdsLength) {
  const bool read = ReadBuffer(smart, smartLength, kSmartBytes, [&](platform::Handle handle, std::uint8_t* data) {
    return HostInterface->NVMe_GetLogPage(handle, kLogSmartHealth, data, kSmartBytes, ScsiBus);
  });
  if (read) {
    thresholds.clear();
    thresholdsLength = 0;
  }
  return read;
}

bool CDiskNVMeBase::GetAPSTFeature(std::uint8_t select, std::uint8_t* buffer, std::uint32_t* dword0) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return false;
  std::uint32_t completion = 0;
  if (HostInterface->NVMe_GetFeature(handle.Get(), kFeatureApst, select, &completion, buffer, ScsiBus) != 0) {
    return false;
  }
  if (dword0 != nullptr) *dword0 = completion;
  return true;
}

bool CDiskNVMeBase::SetAPSTIdleTimes(std::uint32_t t0, std::uint32_t t1, std::uint32_t t2, std::uint32_t t3) {
  std::vector<std::uint8_t> table(kNvmeDataBytes, 0);
  if (!GetAPSTFeature(0, table.data())) return false;
  const std::uint32_t times[4] = {t0, t1, t2, t3};
  for (std::size_t entry = 0; entry < 4; ++entry) {
    std::uint8_t* first = table.data() + entry * kApstEntryBytes;
    // Byte 0 keeps the idle transition power state; bytes 1-3 take the idle time.
    first[1] = static_cast<std::uint8_t>(times[entry]);
    first[2] = static_cast<std::uint8_t>(times[entry] >> 8);
    first[3] = static_cast<std::uint8_t>(times[entry] >> 16);
  }
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return false;
  NVMeStatusWord status = 0;
  std::uint32_t dword0 = 0;
  return HostInterface->NVMe_SetFeature(handle.Get(), &status, kFeatureApst, 0, 1, table.data(), &dword0, ScsiBus,
                                        0) == 0;
}

bool CDiskNVMeBase::SetAPSTEnabled(bool enabled) {
  std::vector<std::uint8_t> table(kNvmeDataBytes, 0);
  if (!GetAPSTFeature(0, table.data())) return false;
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return false;
  NvmeCommandDwords command {};
  command[0] = kOpcodeSetFeatures;
  command[10] = kFeatureApst;
  command[11] = enabled ? 1u : 0u;
  NVMeStatusWord status = 0;
  // The table travels with the command: 32 entries of 8 bytes.
  constexpr std::uint32_t kTableBytes = 32 * kApstEntryBytes;
  const std::uint32_t error = HostInterface->NVMe_PassThrough(handle.Get(), ScsiBus, NvmeDirection::ToDevice,
                                                              command, table.data(), kTableBytes, &status, nullptr);
  return error == 0 && !NvmeStatusFailed(status);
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
      HostInterface->NVMe_GetLogPage(handle.Get(), kLogFirmwareSlots, data.data(), kNvmeDataBytes, ScsiBus);
  if (error != 0) {
    WriteLog(L"[ERROR][%S-%d] GetLogPage return Error(%d)", kName, 368, error);
    return false;
  }
  buffer = std::move(data);
  length = static_cast<std::int32_t>(kNvmeDataBytes);
  return true;
}

std::int32_t CDiskNVMeBase::UpdateFW(void* progressContext, const std::wstring& firmwarePath,
                                     ProgressFunction progress) {
  std::vector<std::uint8_t> slots;
  std::int32_t slotsLength = 0;
  if (!GetFWSlotInfo(slots, slotsLength)) {
    WriteLog(L"[ERROR][%S-%d] Getting fw slot-information failed!!!", "CDiskNVMeBase::UpdateFW", 295);
    return 0;
  }
  // Bits 2:0 of Active Firmware Info: the slot the running firmware was loaded from.
  const auto activeSlot = static_cast<std::uint8_t>(slots[0] & kActiveSlotMask);
  slots.clear();

  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return 0;
  std::wstring message;
  std::uint32_t returnCode = 0;
  std::uint32_t result = HostInterface->NVMe_DownloadFWFile(handle.Get(), firmwarePath, &returnCode, message, ScsiBus,
                                                            {progress, progressContext});
  if (result != 0) result = HostInterface->NVMe_ActivateFW(handle.Get(), activeSlot, &returnCode, message, ScsiBus);
  return result != 0 ? 1 : 0;
}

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
  const auto page = static_cast<std::uint8_t>(logId & 0xFF);
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  const std::uint32_t error = HostInterface->NVMe_GetLogPage(handle.Get(), page, data.data(), kNvmeDataBytes, ScsiBus);
  handle.Close();
  if (error != 0) {
    WriteLog(L"[WARNING] NVMe_GetLogPage(%d) return Error(%d)", page, error);
    return false;
  }
  if (!platform::ReplaceFile(filePath, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
    WriteLog(L"[ERROR] GetLogPage_BIN : Opening the file(%s) failed!!", filePath);
    return false;
  }
  return true;
}

}  // namespace flox
