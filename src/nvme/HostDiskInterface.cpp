/*
 * Supplies the fallback answers of the host interface and packs the standard admin commands for
 * derived classes to send. A request that a driver or family class does not override ends here and
 * is refused without touching the handle. The command builders only fill dwords: they keep no
 * state and reach no device, and the two request-value helpers provide dword 10 for the log page
 * and feature commands.
 */
#include "nvme/HostDiskInterface.h"

namespace flox {
namespace {

constexpr std::uint32_t kNotSupported = platform::win32::kNotSupported;

// For the firmware operations 0 means failure, the reverse of the other requests. The
// not-supported code therefore travels through returnCode; returned directly, it would read as
// success.
std::uint32_t RefuseFirmware(std::uint32_t* returnCode, std::wstring& message) {
  if (returnCode != nullptr) *returnCode = kNotSupported;
  message = L"NOT SUPPORTED";
  return 0;
}

namespace wire = platform::wire;

}  // namespace

// The buffer is left untouched, so a caller must check the result before using its contents.
std::uint32_t CHostDiskInterface::NVMe_IdentifyController(platform::Handle, std::uint8_t*, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_IdentifyNamespace(platform::Handle, std::uint32_t, std::uint8_t*, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetLogPage(platform::Handle, std::uint8_t, std::uint8_t*, std::uint32_t,
                                                  std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetFeature(platform::Handle, std::uint8_t, std::uint8_t, std::uint32_t*,
                                                  std::uint8_t*, std::int32_t) {
  return kNotSupported;
}
// Neither status nor dword0 is written: a status the caller preset to 0 still reads 0 after this
// refusal, and only the result tells.
std::uint32_t CHostDiskInterface::NVMe_SetFeature(platform::Handle, NVMeStatusWord*, std::uint8_t, std::uint8_t,
                                                  std::uint32_t, const std::uint8_t*, std::uint32_t*, std::int32_t,
                                                  std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetInternalFWVersion(platform::Handle, NVMeStatusWord*, std::uint8_t*,
                                                            std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_SetFwMode(platform::Handle, NVMeStatusWord*, std::uint32_t, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_DownloadFWFile(platform::Handle, const std::wstring&, std::uint32_t* returnCode,
                                                      std::wstring& message, std::int32_t, DownloadProgress) {
  return RefuseFirmware(returnCode, message);
}
std::uint32_t CHostDiskInterface::NVMe_DownloadFW(platform::Handle, const std::uint8_t*, std::uint32_t,
                                                  std::uint32_t* returnCode, std::wstring& message, std::int32_t,
                                                  DownloadProgress) {
  return RefuseFirmware(returnCode, message);
}
std::uint32_t CHostDiskInterface::NVMe_ActivateFW(platform::Handle, std::uint8_t, std::uint32_t* returnCode,
                                                  std::wstring& message, std::int32_t) {
  return RefuseFirmware(returnCode, message);
}
std::uint32_t CHostDiskInterface::NVMe_PassThrough(platform::Handle, std::int32_t, NvmeDirection,
                                                   const NvmeCommandDwords&, std::uint8_t*, std::uint32_t,
                                                   NVMeStatusWord*, std::uint32_t*) {
  return kNotSupported;
}

// length must be a multiple of 4 from 4 to 16384 bytes to fit the 12-bit field. Log 0x02 with 512
// bytes is 128 dwords, stored as 127, which gives 0x007F0002.
std::uint32_t CHostDiskInterface::LogPageRequestValue(std::uint8_t logId, std::uint32_t length) {
  // Number of dwords, zero-based, in bits 27:16.
  return logId | (((length / 4 - 1) & 0xFFFu) << 16);
}

std::uint32_t CHostDiskInterface::FeatureRequestValue(std::uint8_t featureId, std::uint8_t select) {
  // The mask keeps a larger select out of the higher bits: feature 0x0C with select 9 counts as
  // select 1 and gives 0x10C.
  return featureId | ((select & 7u) << 8);
}

NvmeCommandDwords CHostDiskInterface::IdentifyCommand(std::uint32_t namespaceId, std::uint32_t cns) {
  // Zero-initialised, so dwords not set below go out as 0; the array index is the command dword
  // number.
  NvmeCommandDwords command {};
  command[0] = wire::kNvmeOpIdentify;
  command[1] = namespaceId;
  command[10] = cns;
  return command;
}

NvmeCommandDwords CHostDiskInterface::GetLogPageCommand(std::uint8_t logId, std::uint32_t length) {
  NvmeCommandDwords command {};
  command[0] = wire::kNvmeOpGetLogPage;
  // Addresses the log of the whole controller, not that of a single namespace.
  command[1] = wire::kNvmeAllNamespaces;
  command[10] = LogPageRequestValue(logId, length);
  return command;
}

NvmeCommandDwords CHostDiskInterface::GetFeatureCommand(std::uint8_t featureId, std::uint8_t select) {
  NvmeCommandDwords command {};
  command[0] = wire::kNvmeOpGetFeatures;
  // Dword 1 stays 0, so the request names no namespace.
  command[10] = FeatureRequestValue(featureId, select);
  return command;
}

}  // namespace flox
