/*
 * Describes an ATA command once and wraps it for any of three routes: direct ATA pass-through,
 * SCSI pass-through with a SAT block, or a CSMI frame for the miniport. The small factories fill
 * an AtaCall with register values and a buffer, a builder turns that into the route's record, and
 * a send function passes the record as both input and output, so the answer overwrites the
 * request. The ATA and SAT records only point into the call's buffer, so the call must outlive
 * them and its data must not be resized; the CSMI frame carries a copy. OpenDevice supplies the
 * handle and closes it at the end of its scope.
 */
#pragma once
// The raw wire records of the three routes, built by hand the way the command layer
// builds them, so that the simulated machine is tested exactly as the system drives it.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/StorageStack.h"
#include "platform/wire/Ata.h"
#include "platform/wire/Csmi.h"
#include "platform/wire/Scsi.h"

namespace flox::testing {

// One ATA command with its own data buffer.
struct AtaCall {
  // The factories below fill these fields by position, so a new or moved field changes the meaning
  // of every one of their lists.
  std::uint8_t command = 0;
  std::uint8_t features = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint16_t ataFlags = platform::wire::kAtaFlagsNoData;
  // Its size becomes the transfer length on all three routes, and an empty vector marks a command
  // without data.
  std::vector<std::uint8_t> data;
};

inline AtaCall IdentifyCall() { return {0xEC, 0, 1, 0, 0, 0, 0x02, std::vector<std::uint8_t>(512)}; }
// SMART commands carry the subcommand in the features register and need the fixed values 0x4F and
// 0xC2 in the middle and high LBA registers.
inline AtaCall SmartCall(std::uint8_t subcommand) {
  return {0xB0, subcommand, 1, 0, 0x4F, 0xC2, 0x02, std::vector<std::uint8_t>(512)};
}
// The log address travels in the low LBA register. Flags 0x0A combine data-in (0x02) with the
// 48-bit mark (0x08); the write below uses 0x0C for data-out.
inline AtaCall ReadLogCall(std::uint8_t log = 0x9A) {
  return {0x2F, 0, 1, log, 0, 0, 0x0A, std::vector<std::uint8_t>(512)};
}
// The count is fixed at one block while the transfer length follows the page, so the caller has to
// pass 512 bytes.
inline AtaCall WriteLogCall(std::vector<std::uint8_t> page, std::uint8_t log = 0x9A) {
  return {0x3F, 0, 1, log, 0, 0, 0x0C, std::move(page)};
}
inline AtaCall StandbyCall() { return {0xE0, 0, 0, 0, 0, 0, 0x20, {}}; }
// One DOWNLOAD MICROCODE segment: whole blocks of the image from blockOffset on.
inline AtaCall DownloadCall(const std::uint8_t* image, std::size_t imageSize, std::uint32_t blockOffset,
                            std::uint32_t blocks) {
  // The buffer starts as zeros, so a segment that runs past the end of the image is padded. With
  // an image of 700 bytes, offset 1 and one block, 188 bytes are copied and 324 stay zero.
  std::vector<std::uint8_t> data(std::size_t {blocks} * 512, 0);
  const std::size_t start = std::size_t {blockOffset} * 512;
  for (std::size_t i = 0; i < data.size() && start + i < imageSize; ++i) data[i] = image[start + i];
  // The block count is split over the count and low LBA registers, the offset over the middle and
  // high ones. Offset 0x0123 with 64 blocks gives count 0x40, low 0x00, middle 0x23, high 0x01.
  // Each value has 16 bits of room; higher bits are dropped.
  return {0x92,
          0x03,
          static_cast<std::uint8_t>(blocks),
          static_cast<std::uint8_t>(blocks >> 8),
          static_cast<std::uint8_t>(blockOffset),
          static_cast<std::uint8_t>(blockOffset >> 8),
          0x14,
          std::move(data)};
}

// Opens a device for one test and closes it again.
class OpenDevice {
 public:
  // A failed open does not throw; the object then holds the invalid handle and the test has to ask
  // valid().
  OpenDevice(platform::IStorageStack& stack, const std::wstring& path,
             platform::Access access = platform::Access::ReadWrite, bool overlapped = false)
      : stack_(stack), handle_(stack.Open(path, access, overlapped)) {}
  ~OpenDevice() {
    if (handle_ != platform::kInvalidHandle) stack_.Close(handle_);
  }
  // A copy would close the same handle a second time.
  OpenDevice(const OpenDevice&) = delete;
  OpenDevice& operator=(const OpenDevice&) = delete;
  platform::Handle get() const { return handle_; }
  bool valid() const { return handle_ != platform::kInvalidHandle; }

 private:
  platform::IStorageStack& stack_;
  platform::Handle handle_;
};

// The call is taken by non-const reference because the record keeps a pointer to its data for the
// drive to write into.
inline platform::wire::AtaPassThroughDirect AtaRecord(AtaCall& call, std::uint32_t timeoutSeconds = 10) {
  platform::wire::AtaPassThroughDirect record {};
  record.Length = sizeof record;
  record.AtaFlags = call.ataFlags;
  record.DataTransferLength = static_cast<std::uint32_t>(call.data.size());
  record.TimeOutValue = timeoutSeconds;
  record.DataBuffer = call.data.empty() ? nullptr : call.data.data();
  record.CurrentTaskFile[platform::wire::kTfFeatures] = call.features;
  record.CurrentTaskFile[platform::wire::kTfCount] = call.count;
  record.CurrentTaskFile[platform::wire::kTfLbaLow] = call.lbaLow;
  record.CurrentTaskFile[platform::wire::kTfLbaMid] = call.lbaMid;
  record.CurrentTaskFile[platform::wire::kTfLbaHigh] = call.lbaHigh;
  // 0x40 is the LBA bit of the device register.
  record.CurrentTaskFile[platform::wire::kTfDevice] = 0x40;
  record.CurrentTaskFile[platform::wire::kTfCommand] = call.command;
  return record;
}

// The status and error come from the slots that held the command and features. If the call fails
// without touching the record, they merely echo the request, so io has to be checked first.
struct AtaAnswer {
  platform::IoResult io;
  std::uint8_t status = 0;
  std::uint8_t error = 0;
};

// IOCTL_ATA_PASS_THROUGH_DIRECT, the record itself as input and output.
inline AtaAnswer SendAta(platform::IStorageStack& stack, platform::Handle handle, AtaCall& call) {
  platform::wire::AtaPassThroughDirect record = AtaRecord(call);
  AtaAnswer answer;
  answer.io = stack.DeviceIoControl(handle, platform::ioctl::kAtaPassThroughDirect, &record, sizeof record, &record,
                                    sizeof record, nullptr);
  answer.status = record.CurrentTaskFile[platform::wire::kTfCommand];
  answer.error = record.CurrentTaskFile[platform::wire::kTfFeatures];
  return answer;
}

// The 128-byte request of the SAT route with the ATA PASS-THROUGH(16) block the command
// layer builds: CK_COND always, PIO protocols, length in the count field in blocks.
inline platform::wire::ScsiPassThroughDirectWithSense SatRequest(AtaCall& call) {
  // If both direction flags are set, data-in wins.
  const bool in = (call.ataFlags & platform::wire::kAtaFlagsDataIn) != 0;
  const bool out = !in && (call.ataFlags & platform::wire::kAtaFlagsDataOut) != 0;
  const bool hasData = !call.data.empty();
  platform::wire::ScsiPassThroughDirectWithSense request {};
  auto& sptd = request.Sptd;
  sptd.Length = sizeof sptd;
  sptd.CdbLength = 16;
  sptd.SenseInfoLength = sizeof request.Sense;
  sptd.DataIn = !hasData ? platform::wire::kScsiIoctlDataUnspecified
                : in     ? platform::wire::kScsiIoctlDataIn
                : out    ? platform::wire::kScsiIoctlDataOut
                         : platform::wire::kScsiIoctlDataUnspecified;
  if (sptd.DataIn != platform::wire::kScsiIoctlDataUnspecified) {
    sptd.DataTransferLength = static_cast<std::uint32_t>(call.data.size());
    sptd.DataBuffer = call.data.data();
  }
  sptd.TimeOutValue = 10;
  sptd.SenseInfoOffset = offsetof(platform::wire::ScsiPassThroughDirectWithSense, Sense);
  std::uint8_t* cdb = sptd.Cdb;
  cdb[0] = 0x85;
  // The protocol number sits above bit 0: 4 (PIO in) becomes 0x08, 5 (PIO out) 0x0A and 3 (no
  // data) 0x06.
  cdb[1] = static_cast<std::uint8_t>((in ? 4 : out ? 5 : 3) << 1);
  // IDENTIFY gives 0x2E, a write 0x26 and a command without data 0x28. Bit 0x08 means "from the
  // device" and is left out only for writes.
  cdb[2] =
      static_cast<std::uint8_t>(0x20 | (out ? 0 : 0x08) | (hasData ? 0x04 : 0) | (hasData && (in || out) ? 0x02 : 0));
  // The low register bytes go to the even positions; the odd ones between them belong to the high
  // bytes and stay zero.
  cdb[4] = call.features;
  cdb[6] = call.count;
  cdb[8] = call.lbaLow;
  cdb[10] = call.lbaMid;
  cdb[12] = call.lbaHigh;
  cdb[13] = 0x40;
  cdb[14] = call.command;
  return request;
}

inline platform::IoResult SendSat(platform::IStorageStack& stack, platform::Handle handle,
                                  platform::wire::ScsiPassThroughDirectWithSense& request) {
  return stack.DeviceIoControl(handle, platform::ioctl::kScsiPassThroughDirect, &request, sizeof request, &request,
                               sizeof request, nullptr);
}

// The IOCTL header of a CSMI request frame: the signature, the control code and the length
// of what follows.
inline void PutCsmiHeader(std::vector<std::uint8_t>& frame, const char (&signature)[9], std::uint32_t controlCode) {
  platform::wire::CsmiIoctlHeader header {};
  header.HeaderLength = sizeof header;
  std::memcpy(header.Signature, signature, 8);
  header.Timeout = 10;
  header.ControlCode = controlCode;
  // The frame must already have its full size, since the length is taken from it; one shorter than
  // the header would make the subtraction wrap around.
  header.Length = static_cast<std::uint32_t>(frame.size() - sizeof header);
  std::memcpy(frame.data(), &header, sizeof header);
}

// The STP PASSTHRU frame of the CSMI transport for a command with a register FIS (C bit set).
inline std::vector<std::uint8_t> StpFrame(const std::uint8_t (&address)[8], const AtaCall& call, std::uint32_t flags) {
  std::vector<std::uint8_t> frame(platform::wire::kCsmiStpFrameOverhead + call.data.size(), 0);
  PutCsmiHeader(frame, "CSMISAS\0", 25);
  platform::wire::CsmiStpPassThroughBuffer head {};
  // The header just written is read back into head, because the copy of head into the frame below
  // would otherwise overwrite it with zeros.
  std::memcpy(&head, frame.data(), sizeof head);
  std::memcpy(head.DestinationSASAddress, address, 8);
  // The unlisted bytes of the 20-byte FIS are zero. The count belongs at index 12, which is why
  // four zeros stand before it.
  const std::uint8_t fis[20] = {
      0x27, 0x80, call.command, call.features, call.lbaLow, call.lbaMid, call.lbaHigh, 0x40, 0, 0, 0, 0, call.count};
  std::memcpy(head.CommandFIS, fis, sizeof fis);
  head.Flags = flags;
  head.DataLength = static_cast<std::uint32_t>(call.data.size());
  std::memcpy(frame.data(), &head, offsetof(platform::wire::CsmiStpPassThroughBuffer, Data));
  std::copy(call.data.begin(), call.data.end(), frame.begin() + platform::wire::kCsmiStpDataOffset);
  return frame;
}

// One miniport request with the frame as input and output.
inline platform::IoResult SendOn(platform::IStorageStack& storage, std::vector<std::uint8_t>& frame,
                                 const OpenDevice& port) {
  return storage.DeviceIoControl(port.get(), platform::ioctl::kScsiMiniport, frame.data(),
                                 static_cast<std::uint32_t>(frame.size()), frame.data(),
                                 static_cast<std::uint32_t>(frame.size()), nullptr);
}

}  // namespace flox::testing
