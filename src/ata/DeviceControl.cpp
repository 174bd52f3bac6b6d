/*
 * Passes one device I/O control through to the storage stack and returns its result unchanged.
 */
#include "ata/DeviceControl.h"

#include <string>

#include "log/LogFile.h"
#include "platform/Platform.h"

namespace flox {

platform::IoResult SendDeviceControl(platform::Handle handle, std::uint32_t controlCode, void* inBuffer,
                                     std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                     platform::Overlapped* overlapped) {
  platform::IStorageStack& storage = platform::Storage();
  const platform::IoResult io =
      storage.DeviceIoControl(handle, controlCode, inBuffer, inSize, outBuffer, outSize, overlapped);
  // An overlapped request still pending also arrives as not ok, so only a non-empty refusal text
  // leads to a log line.
  if (!io.ok) {
    if (const std::string refusal = storage.LastRefusal(); !refusal.empty()) WriteLog(L"[ERROR] %S", refusal);
  }
  return io;
}

}  // namespace flox
