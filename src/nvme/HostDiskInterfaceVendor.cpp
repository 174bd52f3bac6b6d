// The base answers of the vendor-unique operations: not supported (50).
#include "nvme/HostDiskInterface.h"

namespace flox {
namespace {

// One named value for the answers below. It is a non-zero Win32 error code, so a caller can handle
// it with the same test as a failed request, 0 being the success value of the interface's working
// operations.
constexpr std::uint32_t kNotSupported = platform::win32::kNotSupported;

}  // namespace

// The parameters have no names because none is read: no request goes to the handle and no output
// is written. The status word and the count keep what they held before the call, so a caller has
// to check the return value before it reads them.
std::uint32_t CHostDiskInterface::NVMe_GetFwParameter(platform::Handle, NVMeStatusWord*, std::uint32_t, std::uint32_t*,
                                                      std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetVuValue(platform::Handle, NVMeStatusWord*, std::uint32_t*, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetEraseCount(platform::Handle, NVMeStatusWord*, std::uint32_t, std::uint32_t,
                                                     std::uint8_t*, std::uint32_t, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetDefectMap(platform::Handle, NVMeStatusWord*, std::uint32_t, std::uint32_t,
                                                    std::uint8_t*, std::uint32_t, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_WriteVuData(platform::Handle, NVMeStatusWord*, std::uint32_t,
                                                   const std::uint8_t*, std::uint32_t, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_GetVuParameter59(platform::Handle, NVMeStatusWord*, std::uint32_t*) {
  return kNotSupported;
}
// The VuLogProgress argument is left unused as well, so a caller gets no progress report before
// this answer.
std::uint32_t CHostDiskInterface::NVMe_ReadVuLog(platform::Handle, NVMeStatusWord*, std::uint32_t, std::uint32_t,
                                                 std::uint32_t, std::uint8_t*, VuLogProgress, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_ReadVuBlock(platform::Handle, NVMeStatusWord*, std::uint32_t, std::uint32_t,
                                                   std::uint8_t*, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_ReadVuBuffer(platform::Handle, NVMeStatusWord*, std::uint8_t*, std::uint32_t,
                                                    std::int32_t) {
  return kNotSupported;
}
// There is no status word in this signature, so the return value alone tells that the four outputs
// were not filled.
std::uint32_t CHostDiskInterface::NVMe_GetCoreAndDieInfo(platform::Handle, std::uint32_t*, std::uint32_t*,
                                                         std::uint32_t*, std::uint32_t*, std::int32_t) {
  return kNotSupported;
}
std::uint32_t CHostDiskInterface::NVMe_ChangeFWEngineerMode(platform::Handle, std::int32_t) { return kNotSupported; }
std::uint32_t CHostDiskInterface::NVMe_SetVuMode(platform::Handle, std::int32_t, bool, std::uint32_t*) {
  return kNotSupported;
}
// The bool keeps the caller's value and is not set to false, so "off" and "not supported" can be
// told apart by the return value alone.
std::uint32_t CHostDiskInterface::NVMe_GetVuModeState(platform::Handle, std::int32_t, std::uint32_t*, bool*) {
  return kNotSupported;
}

}  // namespace flox
