#include "discovery/NvmeDiskFactory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "discovery/DiskScanFields.h"
#include "discovery/IdentifyText.h"
#include "discovery/WindowsStyleLookups.h"
#include "nvme/DiskNVMeVarnex.h"

namespace flox {
namespace {

// Identify controller data: serial number, model number and firmware revision.
constexpr std::size_t kIdentifyBytes = 4096;
constexpr std::size_t kSerialOffset = 4;
constexpr std::size_t kSerialLength = 20;
constexpr std::size_t kModelOffset = 24;
constexpr std::size_t kModelLength = 40;
constexpr std::size_t kFirmwareOffset = 64;
constexpr std::size_t kFirmwareLength = 8;
constexpr std::int32_t kNvmeFormFactor = 7;

std::unique_ptr<CDiskNVMeBase> NewDisk(NvmeDiskClass diskClass) {
  switch (diskClass) {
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
  std::array<std::uint8_t, kIdentifyBytes> data {};
  if (info.IdentifyData != nullptr) {
    std::memcpy(data.data(), info.IdentifyData, std::min(info.IdentifyDataSize, data.size()));
  }
  const auto text = [&](std::size_t offset, std::size_t length) {
    return ExtractIdentifyText(std::span<const std::uint8_t>(data.data() + offset, length), IdentifyTextLayout::Plain);
  };
  const std::wstring modelNumber = text(kModelOffset, kModelLength);

  std::unique_ptr<CDiskNVMeBase> disk = NewDisk(ChooseNvmeDiskClass(modelNumber));
  disk->SetModelName(modelNumber);
  disk->SetFirmwareRev(text(kFirmwareOffset, kFirmwareLength));
  disk->SetSerialNumber(text(kSerialOffset, kSerialLength));
  CopyScanFields(info, *disk);
  disk->FormFactor = kNvmeFormFactor;
  disk->CapacityGB = static_cast<std::uint32_t>(std::max(DriveLookups().GetDiskCapacityGB(info.PhysicalDriveNo), 0));
  disk->CreateInterface();
  return disk;
}

}  // namespace flox
