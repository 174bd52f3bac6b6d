#include "discovery/DriveCatalog.h"

#include <algorithm>
#include <array>

#include "disk/Disk.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

namespace family = service_family;

// A row of a class choice: the model number contains one of the texts (empty ones are
// unused). A row that decodes the part number hands the choice to the decoder of its bus.
template <typename Class>
struct ModelRule {
  std::array<std::wstring_view, 5> texts;
  Class diskClass;
  bool decodesPartNumber;
};

constexpr bool kByText = false;
constexpr bool kByPartNumber = true;

// ---- SATA ----------------------------------------------------------------------------

using S = SataDiskClass;
constexpr ModelRule<S> kSataRules[] = {
    {{L"QX100", L"QX108"}, S::VarnexBase, kByText},
    {{L"QX211"}, S::VarnexQX211, kByText},
    {{L"QX213"}, S::VarnexQX213, kByText},
    {{L"QX301"}, S::VarnexQX301, kByText},
    {{L"QB301", L"QHTR52-", L"Q250TR4B-", L"Q500TR4B-", L"Q1000TR4B-"}, S::VarnexQB301, kByText},
    {{L"QNT"}, S::SataBase, kByPartNumber},
    // A maker drive in boot mode reports no product code, only the maker's name.
    {{L"Sataboot", L"Varnex", L"varnex", L"VARNEX", L"VNXMS"}, S::VarnexBootMode, kByText},
};

// SATA part numbers carry the controller in the 14th character of the whole model number
// (counted from its start, not from where "QNT" stands).
constexpr std::size_t kSataControllerPosition = 13;
struct SataController {
  wchar_t character;
  SataDiskClass diskClass;
};
constexpr SataController kSataControllers[] = {{L'3', S::VarnexBase}, {L'N', S::VarnexQX213}, {L'7', S::VarnexQX301}};

constexpr std::uint32_t kMakerSata = family::kSataVendor;
constexpr std::uint32_t kQx301Sata = family::kSataVendor | family::kQx301Diagnostics;
constexpr DriveKind kSataKinds[] = {
    {DriveBus::Sata, static_cast<int>(S::SataBase), L"CDiskSataBase", L"unknown", false, 0},
    {DriveBus::Sata, static_cast<int>(S::VarnexBase), L"CDiskSataVarnexBase", L"BreltPlus", true, kMakerSata},
    {DriveBus::Sata, static_cast<int>(S::VarnexBootMode), L"CDiskSataVarnexBootMode", L"Bootstrap", true, kMakerSata},
    {DriveBus::Sata, static_cast<int>(S::VarnexQX211), L"CDiskSataVarnexQX211", L"QX211", true, kMakerSata},
    {DriveBus::Sata, static_cast<int>(S::VarnexQX213), L"CDiskSataVarnexQX213", L"QX213", true, kMakerSata},
    {DriveBus::Sata, static_cast<int>(S::VarnexQX301), L"CDiskSataVarnexQX301", L"QX301", true, kQx301Sata},
    {DriveBus::Sata, static_cast<int>(S::VarnexQB301), L"CDiskSataVarnexQB301", L"QB301", true, kQx301Sata},
};

// ---- NVMe ----------------------------------------------------------------------------

using N = NvmeDiskClass;
constexpr ModelRule<N> kNvmeRules[] = {
    {{L"QP100", L"QP105"}, N::Quillon, kByText},
    {{L"QP301", L"Talvex"}, N::Talvex, kByText},
    {{L"QP401", L"QC401", L"QC411"}, N::Morvin, kByText},
    {{L"QC501", L"QP501"}, N::MorvinPlus, kByText},
    {{L"QP511", L"QC511"}, N::MorvinPlusQP511, kByText},
    {{L"QP601", L"QC601", L"QP611", L"QC611"}, N::Morvin2, kByText},
    {{L"QN"}, N::Base, kByPartNumber},
    {{L"VARNEXSSD", L"VarnexSSD"}, N::Morvin, kByText},
};

// NVMe part numbers: a three-letter prefix with the NAND generation and the controller in
// fixed positions after it.
struct GenerationCode {
  wchar_t character;
  std::wstring_view generation;
};
constexpr GenerationCode kLongPartGenerations[] = {{L'F', L"RZ04"}, {L'G', L"RZ07"}, {L'H', L"RZ07"}, {L'I', L"RZ09"},
                                                   {L'J', L"RZ10"}, {L'K', L"RZ12"}, {L'L', L"RZ12"}};
constexpr GenerationCode kShortPartGenerations[] = {{L'M', L"RZ07"}, {L'A', L"RZ09"}};

struct PartNumberLayout {
  std::array<std::wstring_view, 2> prefixes;  // the first one found counts; later ones only without it
  std::size_t generationOffset;               // from the prefix
  std::size_t controllerOffset;
  std::span<const GenerationCode> generations;
};
constexpr PartNumberLayout kNvmePartNumbers[] = {
    {{L"QNT", L"QNR"}, 11, 13, kLongPartGenerations},
    {{L"QNC"}, 4, 5, kShortPartGenerations},
};

// A controller row matches its character and, where it names them, the generation or the
// generation character itself; the first matching row wins.
struct NvmeController {
  wchar_t character;
  std::wstring_view generation;
  wchar_t generationCharacter;
  NvmeDiskClass diskClass;
};
constexpr NvmeController kNvmeControllers[] = {
    {L'5', {}, 0, N::Quillon},
    {L'6', {}, 0, N::Talvex},
    {L'8', {}, 0, N::Morvin},
    {L'C', {}, 0, N::Morvin2},
    {L'L', L"RZ09", 0, N::MorvinPlusQP511},
    {L'L', {}, L'I', N::MorvinPlusQP511},
    {L'L', {}, 0, N::MorvinPlus},
};

constexpr std::uint32_t kNvme = family::kNvmeBasic;
constexpr std::uint32_t kNvmeVendor = family::kNvmeBasic | family::kNvmeVendorDiagnostics;
constexpr DriveKind kNvmeKinds[] = {
    {DriveBus::Nvme, static_cast<int>(N::Base), L"CDiskNVMeBase", L"unknown", false, kNvme},
    {DriveBus::Nvme, static_cast<int>(N::Talvex), L"CDiskNVMeVarnexTalvex", L"Talvex", true, kNvmeVendor},
    {DriveBus::Nvme, static_cast<int>(N::Morvin), L"CDiskNVMeVarnexMorvin", L"Morvin", true, kNvmeVendor},
    {DriveBus::Nvme, static_cast<int>(N::MorvinPlus), L"CDiskNVMeVarnexMorvinPlus", L"MorvinPlus", true, kNvmeVendor},
    {DriveBus::Nvme, static_cast<int>(N::MorvinPlusQP511), L"CDiskNVMeVarnexMorvinPlusQP511", L"MorvinPlus",
     true, kNvmeVendor},
    {DriveBus::Nvme, static_cast<int>(N::Morvin2), L"CDiskNVMeVarnexMorvin2", L"Morvin2", true, kNvmeVendor},
    {DriveBus::Nvme, static_cast<int>(N::Quillon), L"CDiskNVMeVarnexQuillon", L"Quillon", true, kNvme},
};

// ---- What flox updates ---------------------------------------------------------------

// In the order of the supported-model table's rows.
constexpr UpdatableProduct kProducts[] = {
    {L"Varnex QX211 SATA 128GB", L"128 GB"},
    {L"Varnex QX211 SATA 256GB", L"256 GB"},
    {L"Varnex QX211 SATA 512GB", L"512 GB"},
    {L"Varnex QX211 SATA 1TB", L"1024 GB"},
};
// One image for the 2.5-inch drives, one for the M.2 drives.
constexpr UpdateImage kImages[] = {{134, 3}, {136, 7}};

// ---- Lookups -------------------------------------------------------------------------

template <typename Class>
const ModelRule<Class>* FirstMatchingRule(std::span<const ModelRule<Class>> rules, std::wstring_view model) {
  for (const ModelRule<Class>& rule : rules) {
    const bool matches = std::any_of(rule.texts.begin(), rule.texts.end(), [&](std::wstring_view text) {
      return !text.empty() && model.find(text) != std::wstring_view::npos;
    });
    if (matches) return &rule;
  }
  return nullptr;
}

// The character at position, or 0 (which matches nothing) at or beyond the end.
wchar_t At(std::wstring_view text, std::size_t position) { return position < text.size() ? text[position] : 0; }

SataDiskClass DecodeSataPartNumber(std::wstring_view model) {
  const wchar_t controller = At(model, kSataControllerPosition);
  for (const SataController& row : kSataControllers) {
    if (row.character == controller) return row.diskClass;
  }
  return S::SataBase;
}

NvmeDiskClass DecodeNvmePartNumber(std::wstring_view model) {
  for (const PartNumberLayout& layout : kNvmePartNumbers) {
    std::size_t base = std::wstring_view::npos;
    for (std::wstring_view prefix : layout.prefixes) {
      if (!prefix.empty() && base == std::wstring_view::npos) base = model.find(prefix);
    }
    if (base == std::wstring_view::npos) continue;

    const wchar_t generationCharacter = At(model, base + layout.generationOffset);
    std::wstring_view generation = L"UNKNOWN";
    for (const GenerationCode& code : layout.generations) {
      if (code.character == generationCharacter) generation = code.generation;
    }
    const wchar_t controller = At(model, base + layout.controllerOffset);
    for (const NvmeController& row : kNvmeControllers) {
      if (row.character != controller) continue;
      if (!row.generation.empty() && row.generation != generation) continue;
      if (row.generationCharacter != 0 && row.generationCharacter != generationCharacter) continue;
      return row.diskClass;
    }
    return N::Base;
  }
  return N::Base;
}

template <typename Class>
const DriveKind& FindKind(std::span<const DriveKind> kinds, Class diskClass) {
  const auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&](const DriveKind& kind) { return kind.diskClass == static_cast<int>(diskClass); });
  return found != kinds.end() ? *found : kinds.front();
}

}  // namespace

SataDiskClass ChooseSataDiskClass(std::wstring_view modelNumber) {
  const ModelRule<S>* rule = FirstMatchingRule<S>(kSataRules, modelNumber);
  if (rule == nullptr) return S::SataBase;
  return rule->decodesPartNumber ? DecodeSataPartNumber(modelNumber) : rule->diskClass;
}

NvmeDiskClass ChooseNvmeDiskClass(std::wstring_view modelNumber) {
  const ModelRule<N>* rule = FirstMatchingRule<N>(kNvmeRules, modelNumber);
  if (rule == nullptr) return N::Base;
  return rule->decodesPartNumber ? DecodeNvmePartNumber(modelNumber) : rule->diskClass;
}

const DriveKind& KindOf(SataDiskClass diskClass) { return FindKind<S>(kSataKinds, diskClass); }
const DriveKind& KindOf(NvmeDiskClass diskClass) { return FindKind<N>(kNvmeKinds, diskClass); }

const DriveKind& KindOfModel(DriveBus bus, std::wstring_view modelNumber) {
  return bus == DriveBus::Nvme ? KindOf(ChooseNvmeDiskClass(modelNumber)) : KindOf(ChooseSataDiskClass(modelNumber));
}

const DriveKind& KindOfDisk(const CDisk& disk) {
  return KindOfModel(disk.IsNVMe() ? DriveBus::Nvme : DriveBus::Sata, disk.GetModelName());
}

std::span<const UpdatableProduct> UpdatableProducts() { return kProducts; }
std::span<const UpdateImage> UpdateImages() { return kImages; }

bool FloxUpdates(std::wstring_view modelName) {
  return std::any_of(std::begin(kProducts), std::end(kProducts), [&](const UpdatableProduct& product) {
    return platform::EqualsIgnoringCase(modelName, product.modelName);
  });
}

}  // namespace flox
