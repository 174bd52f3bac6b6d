/*
 * Carries an ATA record through a CSMI request and back. AllocateStpFrame makes the zeroed frame,
 * FillStpFrame writes the record into it, and once the miniport has completed the request,
 * JudgeStpAnswer reads status and data out again. The frame size must match the record's
 * DataTransferLength throughout, as FillStpFrame refuses any other.
 */
#include "ata/CsmiFrame.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "ata/CommandErrors.h"
#include "platform/wire/Csmi.h"

namespace flox::csmi {
namespace {

namespace wire = platform::wire;
using wire::AtaPassThroughDirect;
using wire::CsmiStpPassThroughBuffer;

constexpr std::uint32_t kHeaderLength = sizeof(wire::CsmiIoctlHeader);

constexpr std::size_t kFisStatus = 2;  // in the status FIS (device-to-host)

}  // namespace

std::uint32_t StpFlagsOf(std::uint16_t ataFlags) {
  std::uint32_t flags = 0;
  if ((ataFlags & wire::kAtaFlagsDataIn) != 0) flags |= wire::kCsmiStpFlagRead | wire::kCsmiStpFlagPio;
  if ((ataFlags & wire::kAtaFlagsDataOut) != 0) flags |= wire::kCsmiStpFlagWrite | wire::kCsmiStpFlagPio;
  if ((ataFlags & wire::kAtaFlagsUseDma) != 0) flags |= wire::kCsmiStpFlagDma;
  return flags;
}

StpFrame AllocateStpFrame(std::uint32_t dataLength) {
  StpFrame frame;
  // Checked before adding, because the 32-bit sum would wrap: a length of 4294967295 plus 168
  // would give a frame of only 167 bytes. A normal 512-byte transfer gives 680.
  if (dataLength > std::numeric_limits<std::uint32_t>::max() - wire::kCsmiStpFrameOverhead) {
    return frame;
  }
  const std::uint32_t size = dataLength + static_cast<std::uint32_t>(wire::kCsmiStpFrameOverhead);
  frame.bytes.reset(new (std::nothrow) std::uint8_t[size]());
  if (frame.bytes) frame.size = size;
  return frame;
}

bool FillStpFrame(const AtaPassThroughDirect& record, const std::uint8_t sasAddress[8], std::span<std::uint8_t> frame) {
  const std::uint32_t dataLength = record.DataTransferLength;
  // The sum is made in size_t and compared before anything is written, so the copies below stay
  // inside the frame.
  if (frame.size() != std::size_t {dataLength} + wire::kCsmiStpFrameOverhead) return false;

  // The head is built in a local struct and copied over, so the byte buffer is never accessed
  // through a struct pointer.
  CsmiStpPassThroughBuffer head {};
  head.IoctlHeader.HeaderLength = kHeaderLength;
  std::memcpy(head.IoctlHeader.Signature, wire::kCsmiSasSignature, sizeof(wire::kCsmiSasSignature));
  head.IoctlHeader.Timeout = record.TimeOutValue;
  head.IoctlHeader.ControlCode = wire::kCsmiControlCodeStpPassThrough;
  // The length in the header counts what follows the header, not the whole frame.
  head.IoctlHeader.Length = static_cast<std::uint32_t>(frame.size()) - kHeaderLength;
  std::memcpy(head.DestinationSASAddress, sasAddress, sizeof(head.DestinationSASAddress));

  const std::uint8_t* previous = record.PreviousTaskFile;
  const std::uint8_t* current = record.CurrentTaskFile;
  std::uint8_t* fis = head.CommandFIS;
  // The FIS splits each 48-bit register pair: the current half goes to bytes 2 to 7 and 12, the
  // previous half to bytes 8 to 11 and 13. A sector count of 0108h thus puts 08h in byte 12 and
  // 01h in byte 13.
  fis[0] = wire::kFisTypeRegisterHostToDevice;
  fis[1] = wire::kFisRegisterCommandBit;
  fis[2] = current[wire::kTfCommand];
  fis[3] = current[wire::kTfFeatures];
  fis[4] = current[wire::kTfLbaLow];
  fis[5] = current[wire::kTfLbaMid];
  fis[6] = current[wire::kTfLbaHigh];
  fis[7] = current[wire::kTfDevice];
  fis[8] = previous[wire::kTfLbaLow];
  fis[9] = previous[wire::kTfLbaMid];
  fis[10] = previous[wire::kTfLbaHigh];
  fis[11] = previous[wire::kTfFeatures];
  fis[12] = current[wire::kTfCount];
  fis[13] = previous[wire::kTfCount];

  head.Flags = StpFlagsOf(record.AtaFlags);
  head.DataLength = dataLength;

  std::memcpy(frame.data(), &head, wire::kCsmiStpDataOffset);
  // Without a data buffer the data area stays as the caller zeroed it, which also serves a read.
  if (record.DataBuffer != nullptr && dataLength != 0) {
    std::memcpy(frame.data() + wire::kCsmiStpDataOffset, record.DataBuffer, dataLength);
  }
  return true;
}

std::int32_t JudgeStpAnswer(std::span<const std::uint8_t> frame, AtaPassThroughDirect& record) {
  if (frame.size() < wire::kCsmiStpFrameOverhead) return CMD_ERR_DEVICE;
  CsmiStpPassThroughBuffer head {};
  std::memcpy(&head, frame.data(), wire::kCsmiStpDataOffset);

  const std::uint8_t status = head.StatusFIS[kFisStatus];
  // Stored before the error checks, so the caller can see the drive's status after a failure too.
  // On return, the command register's place holds the status.
  record.CurrentTaskFile[wire::kTfCommand] = status;
  if (head.IoctlHeader.ReturnCode != 0 || head.ConnectionStatus != 0 || (status & wire::kAtaStatusErr) != 0) {
    return CMD_ERR_DEVICE;
  }

  const std::size_t room = frame.size() - wire::kCsmiStpFrameOverhead;
  // The smaller of the two lengths bounds the copy: a 680-byte frame has room for 512 bytes, so a
  // record of 1024 gets only those 512 and the rest of its buffer is left alone.
  const std::size_t length = std::min<std::size_t>(record.DataTransferLength, room);
  if (record.DataBuffer != nullptr && length != 0) {
    std::memcpy(record.DataBuffer, frame.data() + wire::kCsmiStpDataOffset, length);
  }
  return CMD_OK;
}

}  // namespace flox::csmi
