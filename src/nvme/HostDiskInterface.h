#pragma once
// How an NVMe disk object reaches its drive: one host-interface object per disk turns each
// NVMe request into I/O control requests on a handle the disk opened. The base answers
// every request as not supported; the in-box and RST classes carry the standard admin
// commands through their drivers' request formats (platform/wire/Nvme.h); the family
// classes of the maker's controllers sit under them for their vendor-unique commands.
//
// Results: 0 for success, otherwise the operating system's error code of the failed
// request (win32 numbering), 50 when the class does not support the request, or, for a
// command the controller completed with a failing status where the driver tells it,
// platform::win32::NvmeStatusError of that status (HostResultText gives its log text). The three
// firmware operations return non-zero for success and 0 for failure, with a return code
// and a message.
#include <array>
#include <cstdint>
#include <string>

#include "disk/Disk.h"
#include "nvme/NvmeStatusText.h"
#include "platform/StorageStack.h"
#include "platform/wire/Nvme.h"

namespace flox {

enum class NvmeDirection : std::int32_t { None = 0, ToDevice = 1, FromDevice = 2 };

// Command dwords 0-15 of one NVMe admin command.
using NvmeCommandDwords = std::array<std::uint32_t, 16>;

// Progress of a firmware download in 512-byte blocks (total, done); function may be null.
struct DownloadProgress {
  ProgressFunction function = nullptr;
  void* context = nullptr;
};

// Progress of a vendor log read: bytes read so far; function may be null.
struct VuLogProgress {
  void (*function)(void* context, std::uint32_t bytesRead) = nullptr;
  void* context = nullptr;
};

inline constexpr std::uint32_t kNvmeDataBytes = platform::wire::kNvmeDataBytes;

class CHostDiskInterface {
 public:
  CHostDiskInterface() = default;
  virtual ~CHostDiskInterface() = default;
  CHostDiskInterface(const CHostDiskInterface&) = delete;
  CHostDiskInterface& operator=(const CHostDiskInterface&) = delete;

  // Identify controller and namespace data into 4096 bytes.
  virtual std::uint32_t NVMe_IdentifyController(platform::Handle handle, std::uint8_t* buffer, std::int32_t port);
  virtual std::uint32_t NVMe_IdentifyNamespace(platform::Handle handle, std::uint32_t namespaceId, std::uint8_t* buffer,
                                               std::int32_t port);
  virtual std::uint32_t NVMe_GetLogPage(platform::Handle handle, std::uint8_t logId, std::uint8_t* buffer,
                                        std::uint32_t length, std::int32_t port);
  // Only bits 2:0 of select count. The table (up to 4096 bytes) lands in buffer.
  virtual std::uint32_t NVMe_GetFeature(platform::Handle handle, std::uint8_t featureId, std::uint8_t select,
                                        std::uint32_t* dword0, std::uint8_t* buffer, std::int32_t port);
  // Set Features, in the form the controller family wants; data is 4096 bytes or null.
  virtual std::uint32_t NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status, std::uint8_t featureId,
                                        std::uint8_t save, std::uint32_t value, const std::uint8_t* data,
                                        std::uint32_t* dword0, std::int32_t port, std::int32_t vendorForm);
  // The maker's vendor-unique commands (nvme/VarnexHostInterfaces.h); the base answers 50.
  // A firmware parameter: dword index (0-1023) of the parameter table.
  virtual std::uint32_t NVMe_GetFwParameter(platform::Handle handle, NVMeStatusWord* status, std::uint32_t index,
                                            std::uint32_t* value, std::int32_t port);
  // The controller's internal firmware version, 8 bytes.
  virtual std::uint32_t NVMe_GetInternalFWVersion(platform::Handle handle, NVMeStatusWord* status,
                                                  std::uint8_t* version, std::int32_t port);
  virtual std::uint32_t NVMe_GetVuValue(platform::Handle handle, NVMeStatusWord* status, std::uint32_t* value,
                                        std::int32_t port);
  virtual std::uint32_t NVMe_SetFwMode(platform::Handle handle, NVMeStatusWord* status, std::uint32_t mode,
                                       std::int32_t port);
  virtual std::uint32_t NVMe_GetEraseCount(platform::Handle handle, NVMeStatusWord* status, std::uint32_t core,
                                           std::uint32_t block, std::uint8_t* buffer, std::uint32_t length,
                                           std::int32_t port);
  virtual std::uint32_t NVMe_GetDefectMap(platform::Handle handle, NVMeStatusWord* status, std::uint32_t selector,
                                          std::uint32_t core, std::uint8_t* buffer, std::uint32_t length,
                                          std::int32_t port);
  virtual std::uint32_t NVMe_WriteVuData(platform::Handle handle, NVMeStatusWord* status, std::uint32_t subCode,
                                         const std::uint8_t* data, std::uint32_t length, std::int32_t port);
  virtual std::uint32_t NVMe_GetVuParameter59(platform::Handle handle, NVMeStatusWord* status, std::uint32_t* value);
  // Reads total bytes of a vendor log in 4096-byte pieces; progress, when given, hears the
  // running total after each piece.
  virtual std::uint32_t NVMe_ReadVuLog(platform::Handle handle, NVMeStatusWord* status, std::uint32_t selectorA,
                                       std::uint32_t selectorB, std::uint32_t total, std::uint8_t* destination,
                                       VuLogProgress progress, std::int32_t port);
  virtual std::uint32_t NVMe_ReadVuBlock(platform::Handle handle, NVMeStatusWord* status, std::uint32_t index,
                                         std::uint32_t length, std::uint8_t* buffer, std::int32_t port);
  virtual std::uint32_t NVMe_ReadVuBuffer(platform::Handle handle, NVMeStatusWord* status, std::uint8_t* buffer,
                                          std::uint32_t length, std::int32_t port);
  // The last core and the last die per core; firstCore and unused are never written.
  virtual std::uint32_t NVMe_GetCoreAndDieInfo(platform::Handle handle, std::uint32_t* firstCore,
                                               std::uint32_t* lastCore, std::uint32_t* unused, std::uint32_t* lastDie,
                                               std::int32_t port);
  // Reads the whole file and downloads it with NVMe_DownloadFW.
  virtual std::uint32_t NVMe_DownloadFWFile(platform::Handle handle, const std::wstring& filePath,
                                            std::uint32_t* returnCode, std::wstring& message, std::int32_t port,
                                            DownloadProgress progress = {});
  // Downloads the image in pieces of at most the adapter's transfer limit.
  virtual std::uint32_t NVMe_DownloadFW(platform::Handle handle, const std::uint8_t* image, std::uint32_t length,
                                        std::uint32_t* returnCode, std::wstring& message, std::int32_t port,
                                        DownloadProgress progress = {});
  // Commits the downloaded image into slot and activates it.
  virtual std::uint32_t NVMe_ActivateFW(platform::Handle handle, std::uint8_t slot, std::uint32_t* returnCode,
                                        std::wstring& message, std::int32_t port);
  // One admin command; the in-box driver ignores the port. status and dword0 may be null.
  virtual std::uint32_t NVMe_PassThrough(platform::Handle handle, std::int32_t port, NvmeDirection direction,
                                         const NvmeCommandDwords& command, std::uint8_t* data, std::uint32_t length,
                                         NVMeStatusWord* status, std::uint32_t* dword0);
  // Puts the controller into the firmware mode its vendor commands need.
  virtual std::uint32_t NVMe_ChangeFWEngineerMode(platform::Handle handle, std::int32_t port);
  virtual std::uint32_t NVMe_SetVuMode(platform::Handle handle, std::int32_t port, bool on, std::uint32_t* value);
  // Whether the controller's vendor mode is on (on, when given), with the value it reports.
  virtual std::uint32_t NVMe_GetVuModeState(platform::Handle handle, std::int32_t port, std::uint32_t* value, bool* on);

 protected:
  // The admin commands of the standard operations, for the pass-through.
  static NvmeCommandDwords IdentifyCommand(std::uint32_t namespaceId, std::uint32_t cns);
  static NvmeCommandDwords GetLogPageCommand(std::uint8_t logId, std::uint32_t length);
  static NvmeCommandDwords GetFeatureCommand(std::uint8_t featureId, std::uint8_t select);
  // Request values of the log page and feature requests (command dword 10).
  static std::uint32_t LogPageRequestValue(std::uint8_t logId, std::uint32_t length);
  static std::uint32_t FeatureRequestValue(std::uint8_t featureId, std::uint8_t select);
};

// The operating system's in-box NVMe driver, on the physical drive's handle.
class CHostNVMeDiskInterfaceWinInbox : public CHostDiskInterface {
 public:
  std::uint32_t NVMe_IdentifyController(platform::Handle handle, std::uint8_t* buffer, std::int32_t port) override;
  std::uint32_t NVMe_IdentifyNamespace(platform::Handle handle, std::uint32_t namespaceId, std::uint8_t* buffer,
                                       std::int32_t port) override;
  std::uint32_t NVMe_GetLogPage(platform::Handle handle, std::uint8_t logId, std::uint8_t* buffer, std::uint32_t length,
                                std::int32_t port) override;
  std::uint32_t NVMe_GetFeature(platform::Handle handle, std::uint8_t featureId, std::uint8_t select,
                                std::uint32_t* dword0, std::uint8_t* buffer, std::int32_t port) override;
  std::uint32_t NVMe_DownloadFWFile(platform::Handle handle, const std::wstring& filePath, std::uint32_t* returnCode,
                                    std::wstring& message, std::int32_t port, DownloadProgress progress = {}) override;
  std::uint32_t NVMe_DownloadFW(platform::Handle handle, const std::uint8_t* image, std::uint32_t length,
                                std::uint32_t* returnCode, std::wstring& message, std::int32_t port,
                                DownloadProgress progress = {}) override;
  std::uint32_t NVMe_ActivateFW(platform::Handle handle, std::uint8_t slot, std::uint32_t* returnCode,
                                std::wstring& message, std::int32_t port) override;
  std::uint32_t NVMe_PassThrough(platform::Handle handle, std::int32_t port, NvmeDirection direction,
                                 const NvmeCommandDwords& command, std::uint8_t* data, std::uint32_t length,
                                 NVMeStatusWord* status, std::uint32_t* dword0) override;

 private:
  // One protocol-specific property query; the data (length bytes) lands in buffer.
  std::uint32_t ProtocolQuery(platform::Handle handle, std::uint32_t propertyId, std::uint32_t dataType,
                              std::uint32_t requestValue, std::uint8_t* buffer, std::uint32_t length,
                              std::uint32_t* dword0);
};

// The Intel RST driver, on the SCSI port's handle; the port's low byte is the path number.
class CHostNVMeDiskInterfaceWinIRST : public CHostDiskInterface {
 public:
  std::uint32_t NVMe_IdentifyController(platform::Handle handle, std::uint8_t* buffer, std::int32_t port) override;
  std::uint32_t NVMe_IdentifyNamespace(platform::Handle handle, std::uint32_t namespaceId, std::uint8_t* buffer,
                                       std::int32_t port) override;
  std::uint32_t NVMe_GetLogPage(platform::Handle handle, std::uint8_t logId, std::uint8_t* buffer, std::uint32_t length,
                                std::int32_t port) override;
  std::uint32_t NVMe_GetFeature(platform::Handle handle, std::uint8_t featureId, std::uint8_t select,
                                std::uint32_t* dword0, std::uint8_t* buffer, std::int32_t port) override;
  std::uint32_t NVMe_DownloadFW(platform::Handle handle, const std::uint8_t* image, std::uint32_t length,
                                std::uint32_t* returnCode, std::wstring& message, std::int32_t port,
                                DownloadProgress progress = {}) override;
  std::uint32_t NVMe_DownloadFWFile(platform::Handle handle, const std::wstring& filePath, std::uint32_t* returnCode,
                                    std::wstring& message, std::int32_t port, DownloadProgress progress = {}) override;
  std::uint32_t NVMe_ActivateFW(platform::Handle handle, std::uint8_t slot, std::uint32_t* returnCode,
                                std::wstring& message, std::int32_t port) override;
  std::uint32_t NVMe_PassThrough(platform::Handle handle, std::int32_t port, NvmeDirection direction,
                                 const NvmeCommandDwords& command, std::uint8_t* data, std::uint32_t length,
                                 NVMeStatusWord* status, std::uint32_t* dword0) override;

 protected:
  // One command whose data area carries length bytes to the controller and brings its
  // answer back in the same place; status may be null.
  std::uint32_t PassThroughBothWays(platform::Handle handle, std::int32_t port, const NvmeCommandDwords& command,
                                    std::uint8_t* data, std::uint32_t length, NVMeStatusWord* status);

 private:
  // The "IntelNvm" request behind both pass-throughs; data is copied in and out as asked.
  std::uint32_t Exchange(platform::Handle handle, std::int32_t port, const NvmeCommandDwords& command,
                         std::uint8_t* data, std::uint32_t length, bool copyIn, bool copyOut, NVMeStatusWord* status,
                         std::uint32_t* dword0);
  // A standard command that reads data: the system error, or the failing NVMe status
  // (platform::win32::NvmeStatusError) the command completed with.
  std::uint32_t ReadCommand(platform::Handle handle, std::int32_t port, const NvmeCommandDwords& command,
                            std::uint8_t* buffer, std::uint32_t length, std::uint32_t* dword0);
};

}  // namespace flox
