#pragma once
// The two pass-through requests of the storage stack as SG_IO requests of the Linux SCSI
// layer, and their answers read back into the Windows records.
//
// ATA pass-through (the 48-byte record) travels as ATA PASS-THROUGH(16), built and read by
// the one SCSI/ATA Translation module (platform/wire/Sat.h):
// - protocol: non-data when there is nothing to move; command 0xFF (the maker's
//   vendor-unique exchange, which the drive runs as DMA) uses UDMA data-in/out; every
//   other command PIO data-in/out. The record's DMA flag is not followed: the command
//   set marks its PIO commands (IDENTIFY, SMART, logs, DOWNLOAD MICROCODE) with it, which
//   an AHCI port driver ignores but a SCSI/ATA translation would obey.
// - EXTEND follows the 48-bit flag; the length is in the count field, in 512-byte blocks.
// - CK_COND (registers back on success) only for non-data commands, whose answer is in
//   the registers. Data commands are judged by their SCSI status and sense: asking the
//   kernel for the registers of a PIO data-in command can return a stale DRQ as an
//   ABORTED COMMAND although all data arrived.
// The answer is judged by SCSI status first (the module's verdict): GOOD, or CHECK
// CONDITION with a sense key that fails nothing, is a completed call whose registers (or
// status 0x50, ready and no error, when none came back) go into the record's current task
// file. A failing sense key is a completed call only when the drive's registers show ERR,
// so that the command layer reads the drive's error; otherwise, and for every other SCSI
// status, the call fails. A command the kernel timed out is a failed call with
// ERROR_SEM_TIMEOUT; the stack turns it into a pending request that timed out.
//
// SCSI pass-through (the 128-byte request) travels with its command block as given; the
// SCSI status, the sense bytes and their length and the transferred length go back where
// the request's layout puts them.
#include <scsi/sg.h>

#include <array>
#include <cstdint>

#include "platform/StorageStack.h"
#include "platform/wire/Ata.h"
#include "platform/wire/Scsi.h"

namespace flox::platform::linux_ {

// The SG_IO header and the buffers it points at. Not copyable: the header points into it.
struct SgRequest {
  SgRequest() = default;
  SgRequest(const SgRequest&) = delete;
  SgRequest& operator=(const SgRequest&) = delete;

  sg_io_hdr header {};
  std::array<std::uint8_t, 16> cdb {};
  std::array<std::uint8_t, 255> sense {};
};

// Sense room asked for ATA PASS-THROUGH: a descriptor header and the ATA Status Return
// descriptor need 22 bytes, fixed format 18.
inline constexpr std::uint8_t kAtaSenseBytes = 32;

// Fills request for the record. Returns 0, or the Win32 error that refuses the record
// (kInvalidParameter: wrong length, data without a buffer, a transfer above
// maxTransferBytes when that is not 0).
std::uint32_t BuildAtaRequest(const wire::AtaPassThroughDirect& record, std::uint32_t maxTransferBytes,
                              SgRequest& request);

// Reads the answer to a sent ATA request into the record's task files. ok when the call
// succeeded (the drive's verdict is then in the status register); otherwise the Win32
// error of the failed call (kSemTimeout for a timeout, kNotReady for BUSY or NOT READY,
// kInvalidFunction for ILLEGAL REQUEST, kIoDevice for the rest).
IoResult FinishAtaRequest(const SgRequest& request, wire::AtaPassThroughDirect& record);

// Fills request for the SCSI pass-through record, whose output buffer has outSize bytes.
// Returns 0 or the Win32 error that refuses it (kInvalidParameter).
std::uint32_t BuildScsiRequest(const wire::ScsiPassThroughDirect& sptd, std::uint32_t outSize,
                               std::uint32_t maxTransferBytes, SgRequest& request);

// Writes the record with its status, sense length and transferred length to out, and the
// sense bytes at its SenseInfoOffset (checked by BuildScsiRequest).
IoResult FinishScsiRequest(const SgRequest& request, wire::ScsiPassThroughDirect sptd, std::uint8_t* out);

}  // namespace flox::platform::linux_
