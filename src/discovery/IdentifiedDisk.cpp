/*
 * Turns identify bytes a caller already holds into a disk object. The two public functions choose
 * the byte count and the factory; the shared helper then copies the bytes, puts the request's
 * address into its own copy of the scan record and runs the factory. The result is the factory's,
 * or null if the helper could not get memory.
 */
#include "discovery/IdentifiedDisk.h"

#include <cstring>
#include <new>
#include <span>

#include "discovery/NvmeDiskFactory.h"
#include "discovery/SataDiskFactory.h"
#include "platform/wire/Identify.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

static_assert(static_cast<std::size_t>(CCMD_Param::kAtaDataSize) == wire::kIdentifyPageSize,
              "a request's data buffer holds one identify page");

using DiskFactory = std::unique_ptr<CDisk> (*)(const DiskScanInfo&);

// The factory reads the identify data through the record; the copy lives until it is done.
std::unique_ptr<CDisk> CreateIdentifiedDisk(std::span<const std::uint8_t> identify, const CCMD_Param& request,
                                            DiskScanInfo info, DiskFactory factory) {
  // The nothrow form turns a failed allocation into a null result here instead of an exception.
  std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[identify.size()]);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), identify.data(), identify.size());
  info.PhysicalDriveNo = request.physicalDriveNo;
  info.ScsiPort = request.scsiPort;
  info.ScsiBus = request.scsiBus;
  // Borrowed pointer: the copy is freed on return, so it is valid only during the factory call.
  info.IdentifyData = copy.get();
  info.IdentifyDataSize = identify.size();
  return factory(info);
}

}  // namespace

std::unique_ptr<CDisk> CreateIdentifiedSataDisk(const CCMD_Param& request, DiskScanInfo info) {
  if (request.AtaData() == nullptr) return nullptr;
  return CreateIdentifiedDisk(std::span(request.AtaData(), wire::kIdentifyPageSize), request, std::move(info),
                              CreateSataDisk);
}

std::unique_ptr<CDisk> CreateIdentifiedNvmeDisk(const std::uint8_t* identify, const CCMD_Param& request,
                                                DiskScanInfo info) {
  // The length comes from the structure, not from the route, so a null from a failed route must be
  // caught before this call.
  return CreateIdentifiedDisk(std::span(identify, sizeof(wire::NvmeIdentifyController)), request, std::move(info),
                              CreateNVMeDisk);
}

}  // namespace flox
