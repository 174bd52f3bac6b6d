#include "discovery/NvmeDiskFactory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "discovery/DiskScanFields.h"
#include "discovery/IdentifyText.h"
#include "discovery/WindowsStyleLookups.h"
#include "nvme/DiskNVMeVarnex.h"
#include "platform/wire/Nvme.h"

namespace flox {
namespace {

using IdentifyController = platform::wire::NvmeIdentifyController;
constexpr std::int32_t kNvmeFormFactor = 7;

bool HasAny(std::wstring_view name, std::initializer_list<std::wstring_view> texts) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](std::wstring_view text) { return name.find(text) != std::wstring_view::npos; });
}

// The character at position, or 0 (which matches nothing) at or beyond the end.
wchar_t At(std::wstring_view name, std::size_t position) { return position < name.size() ? name[position] : 0; }

// The part number: a three-letter prefix with the NAND generation and the controller in
// fixed positions after it.
NvmeDiskClass DecodePartNumber(std::wstring_view name) {
  std::wstring_view generation = L"UNKNOWN";
  wchar_t generationCharacter = 0;
  wchar_t controller = 0;
  std::size_t base = name.find(L"QNT");
  if (base == std::wstring_view::npos) base = name.find(L"QNR");
  if (base != std::wstring_view::npos) {
    generationCharacter = At(name, base + 11);
    switch (generationCharacter) {
      case L'F': generation = L"RZ04"; break;
      case L'G': case L'H': generation = L"RZ07"; break;
      case L'I': generation = L"RZ09"; break;
      case L'J': generation = L"RZ10"; break;
      case L'K': case L'L': generation = L"RZ12"; break;
      default: break;
    }
    controller = At(name, base + 13);
  } else {
    base = name.find(L"QNC");
    if (base == std::wstring_view::npos) return NvmeDiskClass::Base;
    generationCharacter = At(name, base + 4);
    switch (generationCharacter) {
      case L'M': generation = L"RZ07"; break;
      case L'A': generation = L"RZ09"; break;
      default: break;
    }
    controller = At(name, base + 5);
  }
  switch (controller) {
    case L'5': return NvmeDiskClass::Quillon;
    case L'6': return NvmeDiskClass::Talvex;
    case L'8': return NvmeDiskClass::Morvin;
    case L'C': return NvmeDiskClass::Morvin2;
    case L'L':
      return generation == L"RZ09" || generationCharacter == L'I' ? NvmeDiskClass::MorvinPlusQP511
                                                                   : NvmeDiskClass::MorvinPlus;
    default: return NvmeDiskClass::Base;
  }
}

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

NvmeDiskClass ChooseNvmeDiskClass(std::wstring_view name) {
  if (HasAny(name, {L"QP100", L"QP105"})) return NvmeDiskClass::Quillon;
  if (HasAny(name, {L"QP301", L"Talvex"})) return NvmeDiskClass::Talvex;
  if (HasAny(name, {L"QP401", L"QC401", L"QC411"})) return NvmeDiskClass::Morvin;
  if (HasAny(name, {L"QC501", L"QP501"})) return NvmeDiskClass::MorvinPlus;
  if (HasAny(name, {L"QP511", L"QC511"})) return NvmeDiskClass::MorvinPlusQP511;
  if (HasAny(name, {L"QP601", L"QC601", L"QP611", L"QC611"})) return NvmeDiskClass::Morvin2;
  if (HasAny(name, {L"QN"})) return DecodePartNumber(name);
  if (HasAny(name, {L"VARNEXSSD", L"VarnexSSD"})) return NvmeDiskClass::Morvin;
  return NvmeDiskClass::Base;
}

std::unique_ptr<CDisk> CreateNVMeDisk(const DiskScanInfo& info) {
  std::array<std::uint8_t, sizeof(IdentifyController)> data {};
  if (info.IdentifyData != nullptr) {
    std::memcpy(data.data(), info.IdentifyData, std::min(info.IdentifyDataSize, data.size()));
  }
  const auto text = [&](std::size_t offset, std::size_t length) {
    return ExtractIdentifyText(std::span<const std::uint8_t>(data.data() + offset, length), IdentifyTextLayout::Plain);
  };
  const std::wstring modelNumber =
      text(offsetof(IdentifyController, ModelNumber), sizeof(IdentifyController::ModelNumber));

  std::unique_ptr<CDiskNVMeBase> disk = NewDisk(ChooseNvmeDiskClass(modelNumber));
  disk->SetModelName(modelNumber);
  disk->SetFirmwareRev(text(offsetof(IdentifyController, FirmwareRevision), sizeof(IdentifyController::FirmwareRevision)));
  disk->SetSerialNumber(text(offsetof(IdentifyController, SerialNumber), sizeof(IdentifyController::SerialNumber)));
  CopyScanFields(info, *disk);
  disk->FormFactor = kNvmeFormFactor;
  disk->CapacityGB = static_cast<std::uint32_t>(std::max(DriveLookups().GetDiskCapacityGB(info.PhysicalDriveNo), 0));
  disk->CreateInterface();
  return disk;
}

}  // namespace flox
