/*
 * Asks a drive for its Identify controller data, either by a storage property query or through the
 * RST miniport. Both routes overwrite the request's transport and request kind, and these stay set
 * even when the route fails.
 */
#include "discovery/NvmeIdentifyRoutes.h"

#include <cstring>

#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::size_t kIdentifySize = sizeof(wire::NvmeIdentifyController);
constexpr std::int32_t kQuerySize = sizeof(wire::StorageProtocolQuery);
// Room for what precedes the data in the answer plus the whole controller structure.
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
  query.Protocol.ProtocolDataOffset = wire::kProtocolDataOffsetInBlock;
  query.Protocol.ProtocolDataLength = kIdentifySize;
  std::memcpy(request.inBuffer, &query, sizeof(query));
  request.transport = TRANSPORT_NVME_INBOX;
  request.nvmeRequestKind = kNvmeRequestStorageQuery;
  if (io.StorageQuery(request) != CMD_OK) return nullptr;
  // Points into the request's buffer, so the bytes must be used or copied before that buffer is
  // reused or freed.
  return request.outBuffer + wire::kProtocolQueryDataOffset;
}

const std::uint8_t* IdentifyNvmeRst(CIOCTLWin32& io, CCMD_Param& request) {
  request.transport = TRANSPORT_NVME_IRST;
  request.nvmeRequestKind = kNvmeRequestRstMiniport;
  if (io.RstIdentifyController(request) != CMD_OK) return nullptr;
  return request.inBuffer + kRstDataOffset;
}

}  // namespace flox
