#include "disk/DiskModel.h"

#include <array>

#include "ata/CommandErrors.h"
#include "ata/DeviceOpen.h"
#include "disk/DriveKind.h"
#include "log/Format.h"

namespace flox {
namespace {

constexpr std::array<const wchar_t*, 10> kCustomerCodeNames = {
    L"UNKNOWN", L"NORDA", L"KESTO", L"OSTRA", L"PELIX", L"MAREN", L"COMMON", L"ULVEN", L"TAVIR", L"QUELM",
};

}  // namespace

std::wstring CDiskModel::GetCustomerCodeName() const {
  if (CustomerCode < 1 || CustomerCode >= static_cast<std::int32_t>(kCustomerCodeNames.size())) {
    return kCustomerCodeNames[0];
  }
  return kCustomerCodeNames[static_cast<std::size_t>(CustomerCode)];
}

platform::Handle CDiskModel::OpenDriveHandle() const {
  if (PhysicalDriveNo == -1) return platform::kInvalidHandle;
  return OpenPhysicalDrive(PhysicalDriveNo, 1);
}

platform::Handle CDiskModel::OpenScsiPortHandle() const {
  if (ScsiPort == -1) return platform::kInvalidHandle;
  return OpenScsiPort(ScsiPort);
}

bool CDiskModel::IsNVMe() const {
  // One unsigned comparison: -1 and the ATA transports wrap around to large values.
  return static_cast<std::uint32_t>(Transport) - static_cast<std::uint32_t>(TRANSPORT_NVME_INBOX) <= 2u;
}

std::wstring CDiskModel::GetCapacityText() const { return FormatText(L"%u GB", CapacityGB); }

void CDiskModel::StampCatalogRow(const DriveKind& row) {
  catalogRow_ = &row;
  ProductId = row.productId;
  VendorId = row.vendorId;
}

std::wstring CDiskModel::CatalogTypeName() const {
  return catalogRow_ != nullptr ? std::wstring(catalogRow_->typeName) : L"UNKNOWN";
}

}  // namespace flox
