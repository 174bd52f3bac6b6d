#include "discovery/SataDiskFactory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <variant>

#include "discovery/DiskScanFields.h"
#include "disk/DiskSataVarnex.h"
#include "disk/IdentifyText.h"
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

std::unique_ptr<CDisk> NewDisk(const DriveKind& row) {
  const auto* diskClass = std::get_if<SataDiskClass>(&row.diskClass);
  switch (diskClass != nullptr ? *diskClass : SataDiskClass::SataBase) {
    case SataDiskClass::VarnexBase: return std::make_unique<CDiskSataVarnexBase>();
    case SataDiskClass::VarnexBootMode: return std::make_unique<CDiskSataVarnexBootMode>();
    case SataDiskClass::VarnexQX211: return std::make_unique<CDiskSataVarnexQX211>();
    case SataDiskClass::VarnexQX213: return std::make_unique<CDiskSataVarnexQX213>();
    case SataDiskClass::VarnexQX301: return std::make_unique<CDiskSataVarnexQX301>();
    case SataDiskClass::VarnexQB301: return std::make_unique<CDiskSataVarnexQB301>();
    case SataDiskClass::SataBase: break;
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

// The disk object of the row's class, stamped with the row and filled from the page and the
// record.
std::unique_ptr<CDisk> CreateStampedDisk(const DiskScanInfo& info, const IdentifyPage& page, const DriveKind& row) {
  std::unique_ptr<CDisk> disk = NewDisk(row);
  disk->StampCatalogRow(row);
  CopyScanFields(info, *disk);
  disk->SetModelName(TextField(page, wire::kIdentifyModelOffset, wire::kIdentifyModelLength));
  disk->SetFirmwareRev(TextField(page, wire::kIdentifyFirmwareOffset, wire::kIdentifyFirmwareLength));
  disk->SetSerialNumber(TextField(page, wire::kIdentifySerialOffset, wire::kIdentifySerialLength));
  disk->FormFactor = wire::ReadLe16(page.data() + wire::kIdentifyFormFactorOffset);
  disk->CapacityGB = static_cast<std::uint32_t>(wire::IdentifySectors48(page.data()) / kSectorsPerGigabyte);
  if (disk->OemFlag != 0) disk->SetCustomerCode(kMakerCustomerCode);
  return disk;
}

}  // namespace

std::unique_ptr<CDisk> CreateSataDisk(const DiskScanInfo& info) {
  const IdentifyPage page = CopyIdentifyPage(info);
  const std::wstring modelNumber = TextField(page, wire::kIdentifyModelOffset, wire::kIdentifyModelLength);
  return CreateStampedDisk(info, page, KindOfModel(DriveBus::Sata, modelNumber));
}

std::unique_ptr<CDisk> CreateSataDiskAs(const DiskScanInfo& info, SataDiskClass diskClass) {
  return CreateStampedDisk(info, CopyIdentifyPage(info), KindOf(diskClass));
}

}  // namespace flox
