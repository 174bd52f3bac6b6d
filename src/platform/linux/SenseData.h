#pragma once
// Reading the sense data the kernel's SCSI/ATA translation returns for an ATA
// PASS-THROUGH command: the sense key, and the ATA registers the drive returned when the
// sense carries them.
//
// The registers come in one of three places: the ATA Status Return descriptor (code 0x09)
// of descriptor-format sense; the INFORMATION field of fixed-format sense (ERROR, STATUS,
// DEVICE, COUNT(7:0) at bytes 3-6, LBA(23:0) at 9-11), where the translation standard and
// newer kernels put them; or bytes 8-11 (ERROR, STATUS, DEVICE, COUNT(7:0)), where older
// kernels (6.1 among them) put them. A completed ATA command always reports a status with
// some bit set, so the first fixed place whose status byte is not 0 is taken.
#include <cstdint>
#include <optional>
#include <span>

namespace flox::platform::linux_ {

struct AtaRegisters {
  std::uint8_t error = 0;
  std::uint8_t status = 0;
  std::uint8_t device = 0;
  std::uint8_t count = 0;  // (7:0)
  bool hasLba = false;     // LBA(23:0) came back
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  bool extended = false;  // the 48-bit upper halves came back (descriptor with EXTEND)
  std::uint8_t countHigh = 0;
  std::uint8_t lbaLowHigh = 0;   // LBA(31:24)
  std::uint8_t lbaMidHigh = 0;   // LBA(39:32)
  std::uint8_t lbaHighHigh = 0;  // LBA(47:40)
};

struct SenseData {
  bool valid = false;  // response code 0x70-0x73 in the bytes written
  std::uint8_t key = 0;
  std::optional<AtaRegisters> registers;
};

// sense: the bytes the kernel wrote (sb_len_wr of them).
SenseData ParseSense(std::span<const std::uint8_t> sense);

}  // namespace flox::platform::linux_
