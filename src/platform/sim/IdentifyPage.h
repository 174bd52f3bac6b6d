#pragma once
// The 512 bytes of IDENTIFY DEVICE data a simulated drive reports: generated from its
// identity, read back field by field, and kept consistent (checksum word 255).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/sim/AtaExchange.h"
#include "platform/wire/Identify.h"

namespace flox::platform::sim {

// The page has the one IDENTIFY layout of the wire records; the machine files speak of
// its text fields and of the largest 48-bit sector count.
using wire::kIdentifyFirmwareLength;
using wire::kIdentifyFirmwareOffset;
using wire::kIdentifyModelLength;
using wire::kIdentifyModelOffset;
using wire::kIdentifySerialLength;
using wire::kIdentifySerialOffset;
using wire::kMaxLba48;
static_assert(std::tuple_size_v<SectorPage> == wire::kIdentifyPageSize);

// Identity texts are 8-bit (ISO-8859-1) as they travel in the page.
struct DriveIdentity {
  std::string model;
  std::string serial;
  std::string firmware;
  std::uint64_t sectors = 0;
  std::uint16_t formFactor = 0;
};

SectorPage BuildIdentifyPage(const DriveIdentity& identity);

// ATA strings: blank-padded, the two bytes of every word exchanged.
void WriteAtaString(SectorPage& page, std::size_t offset, std::size_t length, std::string_view text);
std::string ReadAtaString(const SectorPage& page, std::size_t offset, std::size_t length);

// Word 255: signature 0xA5 in the low byte, and a high byte that makes all 512 bytes sum
// to zero.
void SealIdentifyChecksum(SectorPage& page);
bool HasValidIdentifyChecksum(const SectorPage& page);

// The user-addressable sectors: the 48-bit count when the page says 48-bit addressing is
// supported (word 83 bit 10), the 28-bit count of words 60-61 otherwise.
std::uint64_t IdentifySectors(const SectorPage& page);

// Word 168, the nominal form factor.
std::uint16_t IdentifyFormFactor(const SectorPage& page);

}  // namespace flox::platform::sim
