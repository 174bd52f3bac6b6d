/*
 * Builds a SATA disk object from the identify page in a request, working on a private copy that
 * lasts until the factory returns.
 */
#include "discovery/IdentifiedSataDisk.h"

#include <cstring>
#include <new>

#include "discovery/SataDiskFactory.h"
#include "platform/wire/Identify.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::size_t kIdentifySize = wire::kIdentifyPageSize;
// The copy below takes a full page from the request without asking its length; a smaller buffer
// would be read past its end.
static_assert(static_cast<std::size_t>(CCMD_Param::kAtaDataSize) == kIdentifySize,
              "a request's data buffer holds one identify page");

}  // namespace

std::unique_ptr<CDisk> CreateIdentifiedSataDisk(const CCMD_Param& request, DiskScanInfo info) {
  if (request.AtaData() == nullptr) return nullptr;
  std::unique_ptr<std::uint8_t[]> identify(new (std::nothrow) std::uint8_t[kIdentifySize]);
  if (!identify) return nullptr;
  std::memcpy(identify.get(), request.AtaData(), kIdentifySize);

  info.PhysicalDriveNo = request.physicalDriveNo;
  info.ScsiPort = request.scsiPort;
  info.ScsiBus = request.scsiBus;
  info.IdentifyData = identify.get();
  info.IdentifyDataSize = kIdentifySize;
  return CreateSataDisk(info);
}

}  // namespace flox
