#pragma once
// The request layer of discovery: sends one CCMD_Param by its transport kind over the
// installed storage stack. The ATA routes go out as overlapped requests and are waited
// for with the record's timeout; the NVMe and RST requests carry the NVMe identify of the
// scan. Every operation opens its own handle and closes it before it returns.
#include <cstddef>
#include <cstdint>

#include "ata/CmdParam.h"

namespace flox {

class IDeviceIOCtl {
 public:
  virtual ~IDeviceIOCtl() = default;
  // Marks the request cancelled (25) and releases its buffers.
  virtual std::int32_t CancelRequest(CCMD_Param& request) = 0;
  // Stores code and operating-system error in the request; returns code.
  virtual std::int32_t ReportError(CCMD_Param& request, std::int32_t code, std::int32_t win32Error) = 0;
  // Sends the request by its transport (and, for NVMe transports, its request kind).
  virtual std::int32_t SendRequest(CCMD_Param& request) = 0;
};

class IOCTLBase : public IDeviceIOCtl {};

class CIOCTLWin32 : public IOCTLBase {
 public:
  ~CIOCTLWin32() override = default;
  std::int32_t CancelRequest(CCMD_Param& request) override;
  std::int32_t ReportError(CCMD_Param& request, std::int32_t code, std::int32_t win32Error) override;
  std::int32_t SendRequest(CCMD_Param& request) override;

  // The request's ATA record through ATA pass-through on the physical drive.
  std::int32_t AtaPassThrough(CCMD_Param& request);
  // The same record as ATA PASS-THROUGH(16) through SCSI pass-through.
  std::int32_t SatPassThrough(CCMD_Param& request);
  // The same record as a CSMI STP pass-through on the SCSI port, to the SAS address.
  std::int32_t SendCsmiStpPassThrough(CCMD_Param& request);
  // Storage property query: the in-buffer in, the out-buffer out.
  std::int32_t StorageQuery(CCMD_Param& request);
  // NVMe admin command through the storage protocol command; the in-buffer both ways.
  std::int32_t StorageProtocolCommand(CCMD_Param& request);
  // Intel RST miniport request on the SCSI port; the in-buffer both ways.
  std::int32_t RstMiniportRequest(CCMD_Param& request);
  // NVMe Identify controller through the RST miniport; the 4096 bytes of data land at
  // offset 168 of the in-buffer.
  std::int32_t RstIdentifyController(CCMD_Param& request);
  // IDENTIFY DEVICE through ATA pass-through, or through SAT. 0 exactly when the serial
  // number's first byte (byte 20 of the data) is not zero; 11 when the route succeeded
  // but that byte is zero.
  std::int32_t IdentifyByAta(CCMD_Param& request);
  std::int32_t IdentifyBySat(CCMD_Param& request);
  // The same IDENTIFY DEVICE as a CSMI STP pass-through on the request's SCSI port to its
  // SAS address: a member drive of a RAID set. Judged the same way.
  std::int32_t IdentifyByCsmi(CCMD_Param& request);

 private:
  using Route = std::int32_t (CIOCTLWin32::*)(CCMD_Param&);
  std::int32_t Identify(CCMD_Param& request, Route route);
  std::int32_t SendNvmeRequest(CCMD_Param& request);
  // An NVMe command carried in the in-buffer both ways, judged by the status half-word
  // the driver writes back at statusOffset.
  std::int32_t SendNvmeCommand(CCMD_Param& request, std::uint32_t controlCode, std::size_t statusOffset,
                               bool onScsiPort);
};

// Layout of the Intel RST NVMe pass-through request that RstIdentifyController builds.
inline constexpr std::int32_t kRstRequestSize = 4264;
inline constexpr std::uint32_t kRstDataOffset = 168;
inline constexpr std::uint32_t kRstDataLength = 4096;

}  // namespace flox
