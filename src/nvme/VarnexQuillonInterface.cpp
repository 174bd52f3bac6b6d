// The Quillon vendor-unique commands: opcode E3h with a sub-code in the first data dword,
// and Set Features as E0h. No firmware or vendor mode is involved.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "ata/DeviceControl.h"
#include "nvme/FirmwareTransfer.h"
#include "nvme/VarnexHostInterfaces.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"
#include "platform/wire/VarnexNvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// 4096 bytes make 1024 dwords, the transfer length that the vendor commands sent through the
// pass-through calls carry in dword 10.
constexpr std::uint32_t kDwordsPerPage = kNvmeDataBytes / 4;
constexpr std::uint32_t kVersionTimeoutSeconds = 30;
constexpr std::size_t kVersionBytes = 8;

// The in-box version read as one storage protocol command whose data goes both ways: the
// error information, the data to the controller and the data from it, 4096 bytes each.
std::uint32_t InboxVersionRead(platform::Handle handle, NVMeStatusWord* status, std::uint8_t* version) {
  // The three data areas lie back to back behind the command, each offset being the one before
  // plus 4096. The buffer therefore has to be kFromDeviceOffset + 4096 bytes long; a new area
  // means moving the later offsets and the allocation together.
  constexpr std::uint32_t kErrorInfoOffset = wire::kProtocolCommandDataOffset;
  constexpr std::uint32_t kToDeviceOffset = kErrorInfoOffset + kNvmeDataBytes;
  constexpr std::uint32_t kFromDeviceOffset = kToDeviceOffset + kNvmeDataBytes;
  std::vector<std::uint8_t> buffer;
  if (!AllocateRequest(kFromDeviceOffset + kNvmeDataBytes, buffer)) return platform::win32::kNotEnoughMemory;
  wire::StorageProtocolCommand head {};
  head.Version = wire::kProtocolCommandVersion;
  head.Length = wire::kProtocolCommandLength;
  head.ProtocolType = wire::kProtocolTypeNvme;
  head.Flags = wire::kProtocolCommandFlagAdapterRequest;
  head.CommandLength = 64;
  head.ErrorInfoLength = kNvmeDataBytes;
  head.DataToDeviceTransferLength = kNvmeDataBytes;
  head.DataFromDeviceTransferLength = kNvmeDataBytes;
  head.TimeOutValue = kVersionTimeoutSeconds;
  head.ErrorInfoOffset = kErrorInfoOffset;
  head.DataToDeviceBufferOffset = kToDeviceOffset;
  head.DataFromDeviceBufferOffset = kFromDeviceOffset;
  head.CommandSpecific = wire::kProtocolCommandAdminCommand;
  // The header is filled in as a local structure and then copied, so the byte buffer is never
  // accessed as if it were the structure itself. Fields not set above go out as 0.
  std::memcpy(buffer.data(), &head, sizeof(head));
  NvmeCommandDwords command {};
  command[0] = wire::kQuillonOpcodeVendor;
  command[10] = kNvmeDataBytes;
  std::memcpy(buffer.data() + wire::kProtocolCommandCommandOffset, command.data(), sizeof(command));
  // Where the controller looks for the sub-code is not settled: it goes into both areas.
  wire::WriteLe32(buffer.data() + kToDeviceOffset, wire::kQuillonInternalVersion);
  wire::WriteLe32(buffer.data() + kFromDeviceOffset, wire::kQuillonInternalVersion);
  // The same buffer is request and answer, with one size for both, because the header's offsets
  // point into it in both directions.
  const auto size = static_cast<std::uint32_t>(buffer.size());
  const platform::IoResult io = SendDeviceControl(handle, platform::ioctl::kStorageProtocolCommand, buffer.data(), size,
                                                  buffer.data(), size, nullptr);
  // When the request itself fails, neither status nor version is written.
  if (!io.ok) return io.lastError;
  // The completion has to come from the buffer, which holds the returned header; the local head
  // still has the zero it was sent with.
  if (status != nullptr) *status = wire::ReadLe16(buffer.data() + offsetof(wire::StorageProtocolCommand, ErrorCode));
  // The completion is not judged here but by NVMe_GetInternalFWVersion after this copy, so the
  // eight bytes at version count only when that method returns 0.
  std::memcpy(version, buffer.data() + kFromDeviceOffset, kVersionBytes);
  return 0;
}

}  // namespace

// The in-box driver gets the vendor opcode whatever vendorForm says; the RST driver gets it for
// vendorForm 1 and the standard Set Features opcode otherwise. The dwords are laid out alike in
// both forms: feature 6 with save 1 gives dword 10 = 0x80000006. Of save, just the lowest bit
// survives the shift by 31.
template <class Driver>
std::uint32_t VarnexQuillonCommands<Driver>::NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status,
                                                             std::uint8_t featureId, std::uint8_t save,
                                                             std::uint32_t value, const std::uint8_t* data,
                                                             std::uint32_t* dword0, std::int32_t port,
                                                             std::int32_t vendorForm) {
  constexpr bool kRst = std::is_base_of_v<CHostNVMeDiskInterfaceWinIRST, Driver>;
  NvmeCommandDwords command {};
  command[0] = !kRst || vendorForm == 1 ? wire::kQuillonOpcodeSetFeature : wire::kNvmeOpSetFeatures;
  command[10] = static_cast<std::uint32_t>(save) << 31 | featureId;
  command[11] = value;
  std::vector<std::uint8_t> page(kNvmeDataBytes, 0);
  // There is no length parameter: data, when given, must have a full 4096 bytes to read.
  if (data != nullptr) std::memcpy(page.data(), data, kNvmeDataBytes);
  // The direction follows the driver and not data: RST sends the page even when data is null, and
  // then it is all zeros.
  const NvmeDirection direction = kRst ? NvmeDirection::ToDevice : NvmeDirection::None;
  return this->NVMe_PassThrough(handle, port, direction, command, page.data(), kNvmeDataBytes, status, dword0);
}

// Fetches the version by a route of its own for each driver, then judges the completion in one
// place for both. version needs room for eight bytes.
template <class Driver>
std::uint32_t VarnexQuillonCommands<Driver>::NVMe_GetInternalFWVersion(platform::Handle handle, NVMeStatusWord* status,
                                                                       std::uint8_t* version, std::int32_t port) {
  NVMeStatusWord completion = 0;
  std::uint32_t error = 0;
  // The choice is made at compile time, so the in-box class need not have a PassThroughBothWays.
  if constexpr (std::is_base_of_v<CHostNVMeDiskInterfaceWinIRST, Driver>) {
    // The RST driver carries the sub-code in the data area and brings the answer back there.
    NvmeCommandDwords command {};
    command[0] = wire::kQuillonOpcodeVendor;
    command[10] = kDwordsPerPage;
    // One page serves both ways: the answer replaces the sub-code written at its start.
    std::vector<std::uint8_t> page(kNvmeDataBytes, 0);
    wire::WriteLe32(page.data(), wire::kQuillonInternalVersion);
    error = this->PassThroughBothWays(handle, port, command, page.data(), kNvmeDataBytes, &completion);
    if (error == 0) std::memcpy(version, page.data(), kVersionBytes);
  } else {
    error = InboxVersionRead(handle, &completion, version);
  }
  if (status != nullptr) *status = completion;
  // A failed request keeps its own error; a request that went through but was refused by the
  // controller is turned into an error here, so callers can rely on the return value alone.
  if (error == 0 && NvmeStatusFailed(completion)) return platform::win32::NvmeStatusError(completion);
  return error;
}

// The page starts with the sub-code in bytes 0 to 3 and the payload follows from byte 4, which
// leaves room for 4092 bytes. A longer payload is cut there, a shorter one is followed by zeros.
template <class Driver>
std::uint32_t VarnexQuillonCommands<Driver>::NVMe_WriteVuData(platform::Handle handle, NVMeStatusWord* status,
                                                              std::uint32_t subCode, const std::uint8_t* data,
                                                              std::uint32_t length, std::int32_t port) {
  std::vector<std::uint8_t> page(kNvmeDataBytes, 0);
  wire::WriteLe32(page.data(), subCode);
  if (data != nullptr) std::memcpy(page.data() + 4, data, std::min(length, kNvmeDataBytes - 4));
  NvmeCommandDwords command {};
  command[0] = wire::kQuillonOpcodeVendor;
  command[10] = kDwordsPerPage;
  return this->NVMe_PassThrough(handle, port, NvmeDirection::ToDevice, command, page.data(), kNvmeDataBytes, status,
                                nullptr);
}

// The member bodies stand in this source file, so the two drivers they can be used with have to be
// instantiated here; another driver needs its own line.
template class VarnexQuillonCommands<CHostNVMeDiskInterfaceWinInbox>;
template class VarnexQuillonCommands<CHostNVMeDiskInterfaceWinIRST>;

}  // namespace flox
