#pragma once
// One request of the request layer: its buffers, the drive's address and the outcome.
// Built on the caller's stack for one drive, filled, sent through CIOCTLWin32, read and
// destroyed; Release empties it for a second route to the same drive.
#include <array>
#include <cstdint>

#include "ata/CommandErrors.h"
#include "platform/wire/Ata.h"

namespace flox {

// Which request buffer AllocRequestBuffer replaces.
inline constexpr std::int32_t kRequestInBuffer = 1;
inline constexpr std::int32_t kRequestOutBuffer = 2;

// NVMe request kinds (transports 3, 4 and 5).
inline constexpr std::int32_t kNvmeRequestStorageQuery = 1;
inline constexpr std::int32_t kNvmeRequestProtocolCommand = 2;
inline constexpr std::int32_t kNvmeRequestRstMiniport = 3;

class CCMD_Param {
 public:
  // Size of the ATA data buffer PrepareAtaRecord gives the record: one sector.
  static constexpr std::int32_t kAtaDataSize = 512;

  CCMD_Param() = default;
  ~CCMD_Param();
  CCMD_Param(const CCMD_Param&) = delete;
  CCMD_Param& operator=(const CCMD_Param&) = delete;

  // Frees every buffer the request owns (the ATA record with its data buffer, the in- and
  // out-buffers when owned, the extra buffer); the address and the outcome stay.
  void Release();
  // Gives the request its own ATA record if it has none, and the record a fresh zeroed
  // 512-byte data buffer. False when an allocation fails.
  bool PrepareAtaRecord();
  // Replaces the in-buffer (which 1) or the out-buffer (anything else) by size zeroed
  // bytes owned by the request. False, with no buffer, when the allocation fails.
  bool AllocRequestBuffer(std::int32_t which, std::int32_t size);

  // The ATA data buffer, or null when there is none.
  std::uint8_t* AtaData() const;

  // Fields in the order of the request record.
  std::int32_t ataRecordOwned = 0;
  platform::wire::AtaPassThroughDirect* ataRecord = nullptr;
  std::int32_t ataDataSize = 0;
  std::int32_t inBufferOwned = 0;
  std::uint8_t* inBuffer = nullptr;
  std::int32_t inBufferSize = 0;
  std::int32_t outBufferOwned = 0;
  std::uint8_t* outBuffer = nullptr;
  std::int32_t outBufferSize = 0;
  std::int32_t transport = -1;
  std::int32_t win32Error = 0;
  std::uint32_t bytesReturned = 0;
  std::int32_t resultCode = CMD_NOT_RUN;
  // NVMe requests: 1 sends to the SCSI port instead of the physical drive.
  std::int32_t useScsiPort = 0;
  std::int32_t physicalDriveNo = -1;
  std::int32_t scsiPort = -1;
  // Its low byte is the path number of the RST request.
  std::int32_t scsiBus = -1;
  std::array<std::uint8_t, 8> sasAddress {};
  std::int32_t nvmeRequestKind = 0;
  // Any buffer a caller hangs on the request (allocated with new[]); freed with it.
  std::uint8_t* extraBuffer = nullptr;
  std::int32_t extraBufferSize = 0;

 private:
  bool EnsureAtaRecord();
};

}  // namespace flox
