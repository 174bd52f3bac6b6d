/*
 * Carries a firmware image from a file to the controller through miniport requests.
 * DownloadFirmwareFile loads the file and hands the bytes to the driver's own NVMe_DownloadFW;
 * DownloadImage asks the adapter for its transfer limit and sends the pieces one after another,
 * while a callback builds the request layout. SendActivateRequest is a separate, later step on a
 * request the caller has prepared. Both senders return 1 for success and 0 for failure, with the
 * reason left in message.
 */
#include "nvme/FirmwareTransfer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "ata/DeviceControl.h"
#include "log/Format.h"
#include "platform/BoundedFileRead.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"
#include "platform/wire/StorageQuery.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint32_t kBlockBytes = 512;

// Rounds up so that a partial last block counts: 513 bytes give 2, 0 bytes give 0.
std::int32_t Blocks(std::uint64_t bytes) { return static_cast<std::int32_t>((bytes + kBlockBytes - 1) / kBlockBytes); }

// Sends a miniport firmware request in place: 0, or the system error of the failed
// request; the driver's return code (the header's ReturnCode) comes back.
std::uint32_t SendFirmwareRequest(platform::Handle handle, std::vector<std::uint8_t>& buffer,
                                  std::uint32_t& returnCode) {
  const auto size = static_cast<std::uint32_t>(buffer.size());
  // One buffer serves as input and output, so the driver's answer lands over the request. It must
  // begin with a CsmiIoctlHeader, where ReturnCode is read; a failed request leaves returnCode as
  // it was.
  const platform::IoResult io =
      SendDeviceControl(handle, platform::ioctl::kScsiMiniport, buffer.data(), size, buffer.data(), size, nullptr);
  if (!io.ok) return io.lastError;
  returnCode = wire::ReadLe32(buffer.data() + offsetof(wire::CsmiIoctlHeader, ReturnCode));
  return 0;
}

}  // namespace

bool AdapterTransferLimit(platform::Handle handle, std::uint32_t& limit, std::wstring& message) {
  wire::StoragePropertyQuery query {};
  query.PropertyId = wire::kStorageAdapterProperty;
  wire::StorageAdapterDescriptor descriptor {};
  const platform::IoResult io = SendDeviceControl(handle, platform::ioctl::kStorageQueryProperty, &query, sizeof(query),
                                                  &descriptor, sizeof(descriptor), nullptr);
  // A reported limit of 0 counts as failure, because DownloadImage would then cut pieces of 0
  // bytes and its loop would never advance.
  limit = io.ok ? descriptor.MaximumTransferLength : 0;
  if (limit == 0) message = L"Can not get STORAGE_ADAPTER_DESCRIPTOR";
  return limit != 0;
}

bool ReadFirmwareFile(const std::wstring& filePath, std::vector<std::uint8_t>& image, std::wstring& message) {
  if (filePath.empty()) {
    message = L"No firmware file specified";
    return false;
  }
  switch (platform::ReadFileOfAtMost(filePath, kMaxFirmwareFileBytes, image)) {
    case platform::BoundedReadResult::Read: return true;
    case platform::BoundedReadResult::CannotOpen:
    case platform::BoundedReadResult::NotAFile: message = L"Unable to open file for read"; return false;
    case platform::BoundedReadResult::TooLarge: break;
  }
  message = FormatText(L"Firmware file larger than the limit of %u MiB", kMaxFirmwareFileBytes >> 20);
  return false;
}

std::uint32_t DownloadFirmwareFile(CHostDiskInterface& driver, platform::Handle handle, const std::wstring& filePath,
                                   std::uint32_t* returnCode, std::wstring& message, std::int32_t port,
                                   DownloadProgress progress) {
  std::vector<std::uint8_t> image;
  if (!ReadFirmwareFile(filePath, image, message)) return 0;
  // The 256 MiB cap on the file keeps its size within 32 bits, so the cast loses nothing.
  return driver.NVMe_DownloadFW(handle, image.data(), static_cast<std::uint32_t>(image.size()), returnCode, message,
                                port, progress);
}

platform::wire::CsmiIoctlHeader MiniportHeader(const char (&signature)[8], std::uint32_t timeoutSeconds,
                                               std::uint32_t controlCode, std::uint32_t length) {
  wire::CsmiIoctlHeader header {};
  header.HeaderLength = sizeof(header);
  std::memcpy(header.Signature, signature, sizeof(header.Signature));
  header.Timeout = timeoutSeconds;
  header.ControlCode = controlCode;
  header.Length = length;
  return header;
}

platform::wire::FirmwareRequestBlock ControllerFirmwareRequest(std::uint32_t function, std::uint32_t dataOffset,
                                                               std::uint32_t dataLength) {
  wire::FirmwareRequestBlock request {};
  request.Version = wire::kFirmwareRequestBlockVersion;
  request.Size = sizeof(request);
  request.Function = function;
  request.Flags = wire::kFirmwareFlagController;
  request.DataBufferOffset = dataOffset;
  request.DataBufferLength = dataLength;
  return request;
}

std::uint32_t DownloadImage(platform::Handle handle, std::uint32_t length, const BuildFirmwarePiece& build,
                            std::uint32_t* returnCode, std::wstring& message, DownloadProgress progress) {
  if (length == 0) {
    message = L"Empty firmware image";
    return 0;
  }
  std::uint32_t limit = 0;
  if (!AdapterTransferLimit(handle, limit, message)) return 0;
  for (std::uint32_t offset = 0; offset < length;) {
    // With length 300000 and limit 131072 the pieces are 131072, 131072 and 37856 bytes, and
    // progress hears 256, 512 and 586 of 586 blocks.
    const std::uint32_t piece = std::min(length - offset, limit);
    // A fresh buffer for every piece, since the previous one was overwritten by the driver's
    // answer.
    std::vector<std::uint8_t> buffer;
    std::uint32_t driverCode = 0;
    // A refused build becomes kNotEnoughMemory, so it leaves through the same exit as a system
    // error.
    const std::uint32_t error = build(offset, piece, limit, buffer) ? SendFirmwareRequest(handle, buffer, driverCode)
                                                                    : platform::win32::kNotEnoughMemory;
    if (error != 0) {
      message = error == platform::win32::kNotEnoughMemory ? AllocateFailedMessage(error) : IoctlFailedMessage(error);
      return 0;
    }
    // The system call can succeed while the driver rejects the piece. This is the one place that
    // writes returnCode, so after success or another failure it keeps the caller's value.
    if (driverCode != 0) {
      if (returnCode != nullptr) *returnCode = driverCode;
      message = L"Return code error";
      return 0;
    }
    offset += piece;
    if (progress.function != nullptr) progress.function(progress.context, Blocks(length), Blocks(offset));
  }
  return 1;
}

std::uint32_t SendActivateRequest(platform::Handle handle, std::vector<std::uint8_t>& buffer, std::size_t dataOffset,
                                  std::uint8_t slot, std::uint32_t* returnCode, std::wstring& message) {
  const wire::FirmwareActivate activate {wire::kFirmwareActivateVersion, sizeof(wire::FirmwareActivate), slot, {}};
  // The caller's buffer must already reach dataOffset plus the size of the structure; nothing is
  // resized here.
  std::memcpy(buffer.data() + dataOffset, &activate, sizeof(activate));
  std::uint32_t code = 0;
  if (const std::uint32_t error = SendFirmwareRequest(handle, buffer, code); error != 0) {
    message = IoctlFailedMessage(error);
    return 0;
  }
  // Unlike in DownloadImage, a non-zero driver code still returns 1 here, so the caller has to
  // judge returnCode itself.
  if (returnCode != nullptr) *returnCode = code;
  return 1;
}

std::wstring AllocateFailedMessage(std::uint32_t error) { return FormatText(L"Allocate buffer failed(0x%X)", error); }
std::wstring IoctlFailedMessage(std::uint32_t error) { return FormatText(L"IOCTL failed(0x%X)", error); }

bool AllocateRequest(std::uint64_t size, std::vector<std::uint8_t>& buffer) {
  // SendFirmwareRequest passes the size on as 32 bits; refusing larger sizes here keeps that
  // conversion exact. The 64-bit parameter lets an oversized sum arrive without wrapping.
  if (size > std::numeric_limits<std::uint32_t>::max()) return false;
  try {
    buffer.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace flox
