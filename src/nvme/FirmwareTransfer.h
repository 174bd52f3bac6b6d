#pragma once
// The parts of the firmware download that both drivers share: the adapter's transfer
// limit, reading the image file, and cutting the image into pieces.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nvme/HostDiskInterface.h"

namespace flox {

// The adapter's largest transfer (storage adapter property); false with the message set
// when the query fails or reports 0.
bool AdapterTransferLimit(platform::Handle handle, std::uint32_t& limit, std::wstring& message);

// Far above any controller's firmware image; a larger file is not read into memory.
inline constexpr std::uint64_t kMaxFirmwareFileBytes = 256u * 1024 * 1024;

// Reads a firmware file; false with the message set when it cannot (a file over
// kMaxFirmwareFileBytes names the limit).
bool ReadFirmwareFile(const std::wstring& filePath, std::vector<std::uint8_t>& image, std::wstring& message);

// Reads a firmware file and downloads it with the driver's NVMe_DownloadFW.
std::uint32_t DownloadFirmwareFile(CHostDiskInterface& driver, platform::Handle handle, const std::wstring& filePath,
                                   std::uint32_t* returnCode, std::wstring& message, std::int32_t port,
                                   DownloadProgress progress);

// Sends one piece of the image (offset, size): 0 for success or the failed request's
// system error; the driver's return code comes back through returnCode.
using SendFirmwarePiece =
    std::function<std::uint32_t(std::uint32_t offset, std::uint32_t size, std::uint32_t& returnCode)>;

// Sends the image in pieces of at most limit bytes, in order. 1 when every piece went
// through; 0 with the message (and the driver's return code) when one did not.
std::uint32_t DownloadInPieces(std::uint32_t length, std::uint32_t limit, const SendFirmwarePiece& send,
                               std::uint32_t* returnCode, std::wstring& message, DownloadProgress progress);

// Sends a miniport firmware request in place: 0, or the system error of the failed
// request; the driver's return code (the header's ReturnCode) comes back.
std::uint32_t SendFirmwareRequest(platform::Handle handle, std::vector<std::uint8_t>& buffer,
                                  std::uint32_t& returnCode);

// Sends a filled activation request: 1 with the driver's return code, or 0 with the
// message of the failed request.
std::uint32_t SendActivateRequest(platform::Handle handle, std::vector<std::uint8_t>& buffer,
                                  std::uint32_t* returnCode, std::wstring& message);

// An empty image is not sent: a commit after it would activate whatever the controller
// last received. Sets "Empty firmware image" and returns 0.
std::uint32_t RefuseEmptyImage(std::wstring& message);

// "Allocate buffer failed(0x%X)" and "IOCTL failed(0x%X)".
std::wstring AllocateFailedMessage(std::uint32_t error);
std::wstring IoctlFailedMessage(std::uint32_t error);

// A zeroed request buffer, or false when it cannot be had (or is larger than a request).
bool AllocateRequest(std::uint64_t size, std::vector<std::uint8_t>& buffer);

}  // namespace flox
