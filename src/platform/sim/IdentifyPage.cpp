#include "platform/sim/IdentifyPage.h"

#include <algorithm>

#include "platform/wire/LittleEndian.h"

namespace flox::platform::sim {
namespace {

using wire::ReadLe;
using wire::ReadLe16;
using wire::WriteLe;
using wire::WriteLe16;

// Feature words of a drive that speaks what the tool needs: SMART, the general purpose
// logs, 48-bit addressing and DOWNLOAD MICROCODE with offsets (mode 3). Bit 14 set and
// bit 15 clear mark each of words 83, 84, 87, 119 and 120 as valid.
struct FixedWord {
  std::size_t word;
  std::uint16_t value;
};
constexpr FixedWord kFixedWords[] = {
    {0, 0x0040},    // fixed device, ATA
    {49, 0x0300},   // LBA and DMA supported
    {53, 0x0006},   // words 64-70 and 88 valid
    {80, 0x01F0},   // ATA8-ACS and later
    {82, 0x0001},   // SMART supported
    {83, 0x4401},   // 48-bit addressing, DOWNLOAD MICROCODE supported
    {84, 0x4020},   // general purpose logging supported
    {85, 0x0001},   // SMART enabled
    {86, 0x0401},   // 48-bit addressing, DOWNLOAD MICROCODE enabled
    {87, 0x4020},   // general purpose logging enabled
    {119, 0x4010},  // DOWNLOAD MICROCODE with offsets supported
    {120, 0x4010},  // ... and enabled
    {217, 0x0001},  // non-rotating medium
};

void SetIdentifyWord(SectorPage& page, std::size_t word, std::uint16_t value) {
  WriteLe16(page.data() + 2 * word, value);
}

}  // namespace

void WriteAtaString(SectorPage& page, std::size_t offset, std::size_t length, std::string_view text) {
  for (std::size_t i = 0; i < length; ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    page[offset + (i ^ 1)] = static_cast<std::uint8_t>(c);
  }
}

std::string ReadAtaString(const SectorPage& page, std::size_t offset, std::size_t length) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(page[offset + (i ^ 1)]);
  return text;
}

void SealIdentifyChecksum(SectorPage& page) {
  constexpr std::size_t kChecksum = wire::kIdentifyIntegrityOffset + 1;
  page[wire::kIdentifyIntegrityOffset] = wire::kIdentifyChecksumSignature;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < kChecksum; ++i) sum = static_cast<std::uint8_t>(sum + page[i]);
  page[kChecksum] = static_cast<std::uint8_t>(-sum);
}

bool HasValidIdentifyChecksum(const SectorPage& page) {
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : page) sum = static_cast<std::uint8_t>(sum + byte);
  return page[wire::kIdentifyIntegrityOffset] == wire::kIdentifyChecksumSignature && sum == 0;
}

SectorPage BuildIdentifyPage(const DriveIdentity& identity) {
  SectorPage page {};
  for (const FixedWord& fixed : kFixedWords) SetIdentifyWord(page, fixed.word, fixed.value);
  WriteAtaString(page, kIdentifySerialOffset, kIdentifySerialLength, identity.serial);
  WriteAtaString(page, kIdentifyFirmwareOffset, kIdentifyFirmwareLength, identity.firmware);
  WriteAtaString(page, kIdentifyModelOffset, kIdentifyModelLength, identity.model);

  const std::uint64_t sectors = std::min(identity.sectors, wire::kMaxLba48);
  WriteLe(page.data() + wire::kIdentifySectors28Offset, wire::kIdentifySectors28Bytes,
          std::min(sectors, wire::kMaxLba28));
  WriteLe(page.data() + wire::kIdentifySectors48Offset, wire::kIdentifySectors48Bytes, sectors);
  WriteLe16(page.data() + wire::kIdentifyFormFactorOffset, identity.formFactor);
  SealIdentifyChecksum(page);
  return page;
}

std::uint64_t IdentifySectors(const SectorPage& page) {
  if ((ReadLe16(page.data() + wire::kIdentifyCommandSetSupportOffset) & wire::kIdentify48BitAddressSupported) != 0) {
    return wire::IdentifySectors48(page.data());
  }
  return ReadLe(page.data() + wire::kIdentifySectors28Offset, wire::kIdentifySectors28Bytes);
}

std::uint16_t IdentifyFormFactor(const SectorPage& page) {
  return ReadLe16(page.data() + wire::kIdentifyFormFactorOffset);
}

}  // namespace flox::platform::sim
