/*
 * Turns raw sense bytes into a sense key and, where they are present, ATA registers. ParseSense
 * picks the layout from the response code and hands the whole span to one of two parsers. Each
 * checks the length before it reads a field, so sense that was cut short still gives a valid
 * result with whatever fitted.
 */
#include "platform/linux/SenseData.h"

#include <algorithm>

namespace flox::platform::linux_ {
namespace {

constexpr std::uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr std::size_t kAtaStatusReturnLength = 14;  // code, length 0x0C, 12 bytes

// Reads d[0] to d[13] unchecked, so the caller must have made sure of 14 bytes.
AtaRegisters FromStatusReturnDescriptor(std::span<const std::uint8_t> d) {
  AtaRegisters r;
  r.extended = (d[2] & 0x01) != 0;
  r.error = d[3];
  r.countHigh = d[4];
  r.count = d[5];
  r.lbaLowHigh = d[6];
  r.lbaLow = d[7];
  r.lbaMidHigh = d[8];
  r.lbaMid = d[9];
  r.lbaHighHigh = d[10];
  r.lbaHigh = d[11];
  r.device = d[12];
  r.status = d[13];
  r.hasLba = true;
  return r;
}

SenseData ParseDescriptorFormat(std::span<const std::uint8_t> s) {
  SenseData sense;
  sense.valid = true;
  if (s.size() > 1) sense.key = s[1] & 0x0F;
  if (s.size() < 8) return sense;
  // Byte 7 counts what follows the 8-byte header, capped here by what arrived: 22 bytes with s[7]
  // = 14 leave one 14-byte descriptor.
  std::span<const std::uint8_t> descriptors = s.subspan(8, std::min<std::size_t>(s[7], s.size() - 8));
  while (descriptors.size() >= 2) {
    // The length byte leaves out the two bytes before the payload, so each step moves on by at
    // least 2 and the loop ends.
    const std::size_t length = 2 + std::size_t {descriptors[1]};
    if (length > descriptors.size()) break;
    if (descriptors[0] == kAtaStatusReturnDescriptor && length >= kAtaStatusReturnLength) {
      sense.registers = FromStatusReturnDescriptor(descriptors);
      break;
    }
    descriptors = descriptors.subspan(length);
  }
  return sense;
}

SenseData ParseFixedFormat(std::span<const std::uint8_t> s) {
  SenseData sense;
  sense.valid = true;
  if (s.size() > 2) sense.key = s[2] & 0x0F;
  // Bytes beyond the stated length are not taken for registers: s[7] = 10 gives 18, even when 32
  // arrived.
  const std::size_t length = s.size() > 7 ? std::min<std::size_t>(s.size(), s[7] + 8u) : s.size();

  if (length > 6 && s[4] != 0) {
    AtaRegisters r;
    r.error = s[3];
    r.status = s[4];
    r.device = s[5];
    r.count = s[6];
    if (length > 11) {
      r.hasLba = true;
      r.lbaLow = s[9];
      r.lbaMid = s[10];
      r.lbaHigh = s[11];
    }
    sense.registers = r;
  } else if (length > 11 && s[9] != 0) {
    AtaRegisters r;
    r.error = s[8];
    r.status = s[9];
    r.device = s[10];
    r.count = s[11];
    sense.registers = r;
  }
  return sense;
}

}  // namespace

SenseData ParseSense(std::span<const std::uint8_t> sense) {
  if (sense.empty() || (sense[0] & 0x70) != 0x70) return {};
  // Bit 7 is not part of the code, so 0xF0 reads as 0x70.
  const std::uint8_t responseCode = sense[0] & 0x7F;
  if (responseCode == 0x72 || responseCode == 0x73) return ParseDescriptorFormat(sense);
  if (responseCode == 0x70 || responseCode == 0x71) return ParseFixedFormat(sense);
  return {};
}

}  // namespace flox::platform::linux_
