/*
 * Builds an NVMe disk object from a scan record. The identify data is first brought to full size
 * in a local array, so the fixed-offset text reads stay in bounds. The model number then selects
 * the catalog row, and the row selects the class to construct. Row, texts, scan fields and
 * capacity are filled in before the host interface is created.
 */
#include "discovery/NvmeDiskFactory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <variant>

#include "discovery/DiskScanFields.h"
#include "discovery/WindowsStyleLookups.h"
#include "disk/IdentifyText.h"
#include "nvme/DiskNVMeVarnex.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

using IdentifyController = platform::wire::NvmeIdentifyController;
constexpr std::int32_t kNvmeFormFactor = 7;

std::unique_ptr<CDiskNVMeBase> NewDisk(const DriveKind& row) {
  const auto* diskClass = std::get_if<NvmeDiskClass>(&row.diskClass);
  // A row that holds no NVMe class yields a null pointer here and falls back to the base class.
  switch (diskClass != nullptr ? *diskClass : NvmeDiskClass::Base) {
    case NvmeDiskClass::Talvex: return std::make_unique<CDiskNVMeVarnexTalvex>();
    case NvmeDiskClass::Morvin: return std::make_unique<CDiskNVMeVarnexMorvin>();
    case NvmeDiskClass::MorvinPlus: return std::make_unique<CDiskNVMeVarnexMorvinPlus>();
    case NvmeDiskClass::MorvinPlusQP511: return std::make_unique<CDiskNVMeVarnexMorvinPlusQP511>();
    case NvmeDiskClass::Morvin2: return std::make_unique<CDiskNVMeVarnexMorvin2>();
    case NvmeDiskClass::Quillon: return std::make_unique<CDiskNVMeVarnexQuillon>();
    case NvmeDiskClass::Base: break;
  }
  return std::make_unique<CDiskNVMeBase>();
}

}  // namespace

std::unique_ptr<CDisk> CreateNVMeDisk(const DiskScanInfo& info) {
  std::array<std::uint8_t, sizeof(IdentifyController)> data {};
  if (info.IdentifyData != nullptr) {
    // A 512-byte record fills the first 512 bytes and leaves 3584 zeros; a longer one is cut at
    // 4096.
    std::memcpy(data.data(), info.IdentifyData, std::min(info.IdentifyDataSize, data.size()));
  }
  const auto text = [&](std::size_t offset, std::size_t length) {
    return ExtractIdentifyText(std::span<const std::uint8_t>(data.data() + offset, length), IdentifyTextLayout::Plain);
  };
  const std::wstring modelNumber =
      text(offsetof(IdentifyController, ModelNumber), sizeof(IdentifyController::ModelNumber));

  // For example, a model number containing "QP411" gets kMorvinQP411, whose class Morvin makes
  // NewDisk build a CDiskNVMeVarnexMorvin.
  const DriveKind& row = KindOfModel(DriveBus::Nvme, modelNumber);
  std::unique_ptr<CDiskNVMeBase> disk = NewDisk(row);
  disk->StampCatalogRow(row);
  disk->SetModelName(modelNumber);
  disk->SetFirmwareRev(
      text(offsetof(IdentifyController, FirmwareRevision), sizeof(IdentifyController::FirmwareRevision)));
  disk->SetSerialNumber(text(offsetof(IdentifyController, SerialNumber), sizeof(IdentifyController::SerialNumber)));
  CopyScanFields(info, *disk);
  disk->FormFactor = kNvmeFormFactor;
  // Clamped before the cast: a capacity of -1 would otherwise become 4294967295.
  disk->CapacityGB = static_cast<std::uint32_t>(std::max(DriveLookups().GetDiskCapacityGB(info.PhysicalDriveNo), 0));
  disk->CreateInterface();
  return disk;
}

}  // namespace flox
