#pragma once
// ATA IDENTIFY DEVICE data: 256 little-endian words, the fields this system reads or writes
// named, the rest kept as gaps. Text fields hold two characters per word, the first in the
// high byte, blank-padded. The page is read through the offsets below and the little-endian
// accessors, never by overlaying the record on the bytes.
#include <cstddef>
#include <cstdint>

#include "platform/wire/LittleEndian.h"

namespace flox::platform::wire {

struct AtaIdentifyDevice {
  std::uint16_t GeneralConfiguration;  // word 0
  std::uint16_t Words1To9[9];
  std::uint8_t SerialNumber[20];  // words 10-19
  std::uint16_t Words20To22[3];
  std::uint8_t FirmwareRevision[8];  // words 23-26
  std::uint8_t ModelNumber[40];      // words 27-46
  std::uint16_t Words47To59[13];
  std::uint16_t UserAddressableSectors28[2];  // words 60-61
  std::uint16_t Words62To82[21];
  std::uint16_t CommandSetSupport;           // word 83
  std::uint16_t CommandSetSupportExtension;  // word 84
  std::uint16_t Words85To86[2];
  std::uint16_t CommandSetDefault;  // word 87: the copy of word 84 that says what is enabled
  std::uint16_t Words88To99[12];
  std::uint16_t UserAddressableSectors48[4];  // words 100-103; bits 63:48 are reserved
  std::uint16_t Words104To107[4];
  std::uint16_t WorldWideName[4];  // words 108-111, the most significant word first
  std::uint16_t Words112To167[56];
  std::uint16_t NominalFormFactor;  // word 168
  std::uint16_t Words169To254[86];
  std::uint16_t IntegrityWord;  // word 255: checksum and signature
};
static_assert(sizeof(AtaIdentifyDevice) == 512);
static_assert(offsetof(AtaIdentifyDevice, SerialNumber) == 20);
static_assert(offsetof(AtaIdentifyDevice, FirmwareRevision) == 46);
static_assert(offsetof(AtaIdentifyDevice, ModelNumber) == 54);
static_assert(offsetof(AtaIdentifyDevice, UserAddressableSectors28) == 120);
static_assert(offsetof(AtaIdentifyDevice, CommandSetSupport) == 166);
static_assert(offsetof(AtaIdentifyDevice, CommandSetSupportExtension) == 168);
static_assert(offsetof(AtaIdentifyDevice, CommandSetDefault) == 174);
static_assert(offsetof(AtaIdentifyDevice, UserAddressableSectors48) == 200);
static_assert(offsetof(AtaIdentifyDevice, WorldWideName) == 216);
static_assert(offsetof(AtaIdentifyDevice, NominalFormFactor) == 336);
static_assert(offsetof(AtaIdentifyDevice, IntegrityWord) == 510);

inline constexpr std::size_t kIdentifyPageSize = sizeof(AtaIdentifyDevice);

// Byte offsets and lengths of the text fields.
inline constexpr std::size_t kIdentifySerialOffset = offsetof(AtaIdentifyDevice, SerialNumber);
inline constexpr std::size_t kIdentifySerialLength = sizeof(AtaIdentifyDevice::SerialNumber);
inline constexpr std::size_t kIdentifyFirmwareOffset = offsetof(AtaIdentifyDevice, FirmwareRevision);
inline constexpr std::size_t kIdentifyFirmwareLength = sizeof(AtaIdentifyDevice::FirmwareRevision);
inline constexpr std::size_t kIdentifyModelOffset = offsetof(AtaIdentifyDevice, ModelNumber);
inline constexpr std::size_t kIdentifyModelLength = sizeof(AtaIdentifyDevice::ModelNumber);

// Byte offsets of the numeric fields.
inline constexpr std::size_t kIdentifySectors28Offset = offsetof(AtaIdentifyDevice, UserAddressableSectors28);
inline constexpr std::size_t kIdentifyCommandSetSupportOffset = offsetof(AtaIdentifyDevice, CommandSetSupport);
inline constexpr std::size_t kIdentifySectors48Offset = offsetof(AtaIdentifyDevice, UserAddressableSectors48);
inline constexpr std::size_t kIdentifyFormFactorOffset = offsetof(AtaIdentifyDevice, NominalFormFactor);
inline constexpr std::size_t kIdentifyIntegrityOffset = offsetof(AtaIdentifyDevice, IntegrityWord);
inline constexpr std::size_t kIdentifyCommandSetSupportExtensionOffset =
    offsetof(AtaIdentifyDevice, CommandSetSupportExtension);
inline constexpr std::size_t kIdentifyCommandSetDefaultOffset = offsetof(AtaIdentifyDevice, CommandSetDefault);
inline constexpr std::size_t kIdentifyWorldWideNameOffset = offsetof(AtaIdentifyDevice, WorldWideName);
inline constexpr std::size_t kIdentifyWorldWideNameWords = 4;

// Words 84 and 87 hold anything only when bits 15:14 read 01b; bit 8 then says the drive
// has a world wide name in words 108-111.
inline constexpr std::uint16_t kIdentifyFeatureWordValidMask = 0xC000;
inline constexpr std::uint16_t kIdentifyFeatureWordValid = 0x4000;
inline constexpr std::uint16_t kIdentifyWorldWideNameSupported = 0x0100;

// The sector counts: 28 bits in words 60-61, 48 bits in words 100-102 (word 103 is
// reserved and not part of the count).
inline constexpr std::size_t kIdentifySectors28Bytes = 4;
inline constexpr std::size_t kIdentifySectors48Bytes = 6;
inline constexpr std::uint64_t kMaxLba28 = 0x0FFFFFFF;
inline constexpr std::uint64_t kMaxLba48 = 0xFFFFFFFFFFFFull;

// Word 83 bit 10: the 48-bit address feature set is supported.
inline constexpr std::uint16_t kIdentify48BitAddressSupported = 0x0400;
// Low byte of word 255 when its high byte holds the checksum.
inline constexpr std::uint8_t kIdentifyChecksumSignature = 0xA5;

// The 48-bit count of user-addressable sectors of a whole page.
constexpr std::uint64_t IdentifySectors48(const std::uint8_t* page) {
  return ReadLe(page + kIdentifySectors48Offset, kIdentifySectors48Bytes);
}

}  // namespace flox::platform::wire
