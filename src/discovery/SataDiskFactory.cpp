#include "discovery/SataDiskFactory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>

#include "discovery/DiskScanFields.h"
#include "discovery/IdentifyText.h"
#include "disk/DiskSataVarnex.h"
#include "platform/wire/Identify.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

using IdentifyPage = std::array<std::uint8_t, wire::kIdentifyPageSize>;

// Capacity in decimal gigabytes of 512-byte sectors: 10^9 / 512 = 1,953,125 sectors make
// one gigabyte exactly. The count is the 48-bit one of words 100-102: a drive that sets
// the reserved word 103 must neither look larger nor wrap round to a size it does not
// have, and every 48-bit count gives a capacity that CapacityGB holds whole.
constexpr std::uint64_t kSectorsPerGigabyte = 1'000'000'000 / 512;
static_assert(wire::kMaxLba48 / kSectorsPerGigabyte <= std::numeric_limits<std::uint32_t>::max(),
              "every 48-bit capacity fits CapacityGB");

constexpr std::int32_t kMakerCustomerCode = 1;

bool ContainsAny(std::wstring_view text, std::initializer_list<std::wstring_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::wstring_view needle) { return text.find(needle) != text.npos; });
}

// Maker part numbers starting "QNT" carry the controller in the 14th character.
SataDiskClass ByPartNumber(std::wstring_view modelNumber) {
  constexpr std::size_t kControllerPosition = 13;
  if (modelNumber.size() <= kControllerPosition) return SataDiskClass::SataBase;
  switch (modelNumber[kControllerPosition]) {
    case L'3':
      return SataDiskClass::VarnexBase;
    case L'N':
      return SataDiskClass::VarnexQX213;
    case L'7':
      return SataDiskClass::VarnexQX301;
    default:
      return SataDiskClass::SataBase;
  }
}

std::unique_ptr<CDisk> NewDisk(SataDiskClass diskClass) {
  switch (diskClass) {
    case SataDiskClass::VarnexBase:
      return std::make_unique<CDiskSataVarnexBase>();
    case SataDiskClass::VarnexBootMode:
      return std::make_unique<CDiskSataVarnexBootMode>();
    case SataDiskClass::VarnexQX211:
      return std::make_unique<CDiskSataVarnexQX211>();
    case SataDiskClass::VarnexQX213:
      return std::make_unique<CDiskSataVarnexQX213>();
    case SataDiskClass::VarnexQX301:
      return std::make_unique<CDiskSataVarnexQX301>();
    case SataDiskClass::VarnexQB301:
      return std::make_unique<CDiskSataVarnexQB301>();
    case SataDiskClass::SataBase:
      break;
  }
  return std::make_unique<CDiskSataBase>();
}

IdentifyPage CopyIdentifyPage(const DiskScanInfo& info) {
  IdentifyPage page {};
  if (info.IdentifyData != nullptr) {
    std::memcpy(page.data(), info.IdentifyData, std::min(info.IdentifyDataSize, page.size()));
  }
  return page;
}

std::wstring TextField(const IdentifyPage& page, std::size_t offset, std::size_t length) {
  return ExtractIdentifyText(std::span(page).subspan(offset, length), IdentifyTextLayout::AtaSwapped);
}

}  // namespace

SataDiskClass ChooseSataDiskClass(std::wstring_view modelNumber) {
  if (ContainsAny(modelNumber, {L"QX100", L"QX108"})) return SataDiskClass::VarnexBase;
  if (ContainsAny(modelNumber, {L"QX211"})) return SataDiskClass::VarnexQX211;
  if (ContainsAny(modelNumber, {L"QX213"})) return SataDiskClass::VarnexQX213;
  if (ContainsAny(modelNumber, {L"QX301"})) return SataDiskClass::VarnexQX301;
  if (ContainsAny(modelNumber, {L"QB301", L"QHTR52-", L"Q250TR4B-", L"Q500TR4B-", L"Q1000TR4B-"})) {
    return SataDiskClass::VarnexQB301;
  }
  if (ContainsAny(modelNumber, {L"QNT"})) return ByPartNumber(modelNumber);
  // A maker drive in boot mode reports no product code, only the maker's name.
  if (ContainsAny(modelNumber, {L"Sataboot", L"Varnex", L"varnex", L"VARNEX", L"VNXMS"})) {
    return SataDiskClass::VarnexBootMode;
  }
  return SataDiskClass::SataBase;
}

std::unique_ptr<CDisk> CreateSataDisk(const DiskScanInfo& info) {
  const IdentifyPage page = CopyIdentifyPage(info);
  const std::wstring modelNumber = TextField(page, wire::kIdentifyModelOffset, wire::kIdentifyModelLength);

  std::unique_ptr<CDisk> disk = NewDisk(ChooseSataDiskClass(modelNumber));
  CopyScanFields(info, *disk);
  disk->SetModelName(modelNumber);
  disk->SetFirmwareRev(TextField(page, wire::kIdentifyFirmwareOffset, wire::kIdentifyFirmwareLength));
  disk->SetSerialNumber(TextField(page, wire::kIdentifySerialOffset, wire::kIdentifySerialLength));
  disk->FormFactor = wire::ReadLe16(page.data() + wire::kIdentifyFormFactorOffset);
  disk->CapacityGB =
      static_cast<std::uint32_t>(wire::IdentifySectors48(page.data()) / kSectorsPerGigabyte);
  if (disk->OemFlag != 0) disk->SetCustomerCode(kMakerCustomerCode);
  return disk;
}

}  // namespace flox
