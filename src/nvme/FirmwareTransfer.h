#pragma once
// The parts of the firmware download that both drivers share: the adapter's transfer
// limit, reading the image file, and cutting the image into pieces.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nvme/HostDiskInterface.h"
#include "platform/wire/Nvme.h"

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

// The header of a miniport request; length counts the bytes after it.
platform::wire::CsmiIoctlHeader MiniportHeader(const char (&signature)[8], std::uint32_t timeoutSeconds,
                                               std::uint32_t controlCode, std::uint32_t length);

// The request block of a firmware request for the controller, whose data (a download or
// an activate structure) lies at dataOffset from the start of the request.
platform::wire::FirmwareRequestBlock ControllerFirmwareRequest(std::uint32_t function, std::uint32_t dataOffset,
                                                               std::uint32_t dataLength);

// Builds the download request of one piece of the image (the piece's offset in the image
// and its size) in buffer, for an adapter whose largest transfer is limit bytes: false
// when the buffer cannot be had.
using BuildFirmwarePiece = std::function<bool(std::uint32_t offset, std::uint32_t piece, std::uint32_t limit,
                                              std::vector<std::uint8_t>& buffer)>;

// NVMe_DownloadFW of either driver: the adapter's limit, then the image in pieces of at
// most that many bytes, in order, each built by build and sent as a miniport request. 1
// when every piece went through; 0 with the message (and the driver's return code) when
// one did not. An empty image is not sent: a commit after it would activate whatever the
// controller last received; it sets "Empty firmware image".
std::uint32_t DownloadImage(platform::Handle handle, std::uint32_t length, const BuildFirmwarePiece& build,
                            std::uint32_t* returnCode, std::wstring& message, DownloadProgress progress);

// Puts the activate structure for slot at dataOffset of a request whose head is filled,
// and sends it: 1 with the driver's return code, or 0 with the message of the failed
// request.
std::uint32_t SendActivateRequest(platform::Handle handle, std::vector<std::uint8_t>& buffer, std::size_t dataOffset,
                                  std::uint8_t slot, std::uint32_t* returnCode, std::wstring& message);

// "Allocate buffer failed(0x%X)" and "IOCTL failed(0x%X)".
std::wstring AllocateFailedMessage(std::uint32_t error);
std::wstring IoctlFailedMessage(std::uint32_t error);

// A zeroed request buffer, or false when it cannot be had (or is larger than a request).
bool AllocateRequest(std::uint64_t size, std::vector<std::uint8_t>& buffer);

}  // namespace flox
