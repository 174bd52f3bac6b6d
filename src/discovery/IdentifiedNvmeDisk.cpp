/*
 * Reads an NVMe drive's Identify controller data by one of two driver routes and builds a disk
 * object from it. Each route marks the request with its transport and request kind, sends it, and
 * returns a pointer into one of the request's own buffers. That pointer goes to the creation step
 * together with the same request, which must still hold the buffer at that point.
 */
#include "discovery/IdentifiedNvmeDisk.h"

#include <cstring>
#include <new>

#include "discovery/NvmeDiskFactory.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::size_t kIdentifySize = sizeof(wire::NvmeIdentifyController);
constexpr std::int32_t kQuerySize = sizeof(wire::StorageProtocolQuery);
constexpr std::int32_t kAnswerSize = wire::kProtocolQueryDataOffset + kIdentifySize;

}  // namespace

const std::uint8_t* IdentifyNvmeInBox(CIOCTLWin32& io, CCMD_Param& request) {
  if (!request.AllocRequestBuffer(kRequestInBuffer, kQuerySize) ||
      !request.AllocRequestBuffer(kRequestOutBuffer, kAnswerSize)) {
    return nullptr;
  }
  wire::StorageProtocolQuery query {};
  query.PropertyId = wire::kStorageAdapterProtocolSpecificProperty;
  query.Protocol.ProtocolType = wire::kProtocolTypeNvme;
  query.Protocol.DataType = wire::kNvmeDataTypeIdentify;
  // Counted from the start of the protocol-specific block, not of the buffer, which is why the
  // return below uses a different offset.
  query.Protocol.ProtocolDataOffset = wire::kProtocolDataOffsetInBlock;
  query.Protocol.ProtocolDataLength = kIdentifySize;
  std::memcpy(request.inBuffer, &query, sizeof(query));
  request.transport = TRANSPORT_NVME_INBOX;
  request.nvmeRequestKind = kNvmeRequestStorageQuery;
  if (io.StorageQuery(request) != CMD_OK) return nullptr;
  return request.outBuffer + wire::kProtocolQueryDataOffset;
}

const std::uint8_t* IdentifyNvmeRst(CIOCTLWin32& io, CCMD_Param& request) {
  request.transport = TRANSPORT_NVME_IRST;
  request.nvmeRequestKind = kNvmeRequestRstMiniport;
  if (io.RstIdentifyController(request) != CMD_OK) return nullptr;
  // Unlike the in-box route, the answer is read from the in-buffer, behind the kRstDataOffset
  // bytes that precede the data.
  return request.inBuffer + kRstDataOffset;
}

std::unique_ptr<CDisk> CreateIdentifiedNvmeDisk(const std::uint8_t* identify, const CCMD_Param& request,
                                                DiskScanInfo info) {
  std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[kIdentifySize]);
  if (!copy) return nullptr;
  // Reads the full 4096 bytes without a null check, so call this only after a route has succeeded.
  std::memcpy(copy.get(), identify, kIdentifySize);
  info.PhysicalDriveNo = request.physicalDriveNo;
  info.ScsiPort = request.scsiPort;
  info.ScsiBus = request.scsiBus;
  info.IdentifyData = copy.get();
  info.IdentifyDataSize = kIdentifySize;
  return CreateNVMeDisk(info);
}

}  // namespace flox
