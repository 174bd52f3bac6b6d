#include "discovery/DriveCatalog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <variant>

#include "disk/DiskModel.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

namespace family = service_family;

using S = SataDiskClass;
using N = NvmeDiskClass;
constexpr DriveBus kSata = DriveBus::Sata;
constexpr DriveBus kNvme = DriveBus::Nvme;

// ---- The rows ------------------------------------------------------------------------

// The identifiers of a drive that reports none of the maker's (the disk record's default).
constexpr std::int32_t kNoId = 0xFFFF;
// The maker's fixed 16-bit NVMe identifiers. Talvex and the Morvin families report the
// maker's vendor identifier; each Morvin family has two product identifiers, one for each
// pair of its models. Nothing in the library compares them.
constexpr std::int32_t kVendor = 0xF1A0;
constexpr std::int32_t kTalvexId = 0x3010;
constexpr std::int32_t kMorvinFirst = 0x4010;
constexpr std::int32_t kMorvinSecond = 0x4011;
constexpr std::int32_t kMorvinPlusFirst = 0x5010;
constexpr std::int32_t kMorvinPlusSecond = 0x5011;
constexpr std::int32_t kMorvin2First = 0x6010;
constexpr std::int32_t kMorvin2Second = 0x6011;

constexpr std::uint32_t kMakerSata = family::kSataVendor;
constexpr std::uint32_t kQx301Sata = family::kSataVendor | family::kQx301Diagnostics;
constexpr std::uint32_t kNvmeOnly = family::kNvmeBasic;
constexpr std::uint32_t kNvmeVendor = family::kNvmeBasic | family::kNvmeVendorDiagnostics;

// bus, class, class name, kind shown by flox-service, model-type name, product id, vendor id, known, families
constexpr DriveKind kSataUnknown {kSata, S::SataBase, L"CDiskSataBase", L"unknown", L"UNKNOWN", kNoId, kNoId, false, 0};
constexpr DriveKind kBreltPlus {kSata, S::VarnexBase, L"CDiskSataVarnexBase", L"BreltPlus", L"BreltPlus", kNoId, kNoId,
                                true,  kMakerSata};
constexpr DriveKind kBootstrap {
    kSata, S::VarnexBootMode, L"CDiskSataVarnexBootMode", L"Bootstrap", L"Bootstrap", kNoId, kNoId, true, kMakerSata};
constexpr DriveKind kSataQX211 {kSata, S::VarnexQX211, L"CDiskSataVarnexQX211", L"QX211", L"QX211", kNoId, kNoId,
                                true,  kMakerSata};
constexpr DriveKind kSataQX213 {kSata, S::VarnexQX213, L"CDiskSataVarnexQX213", L"QX213", L"QX213", kNoId, kNoId,
                                true,  kMakerSata};
constexpr DriveKind kSataQX301 {kSata, S::VarnexQX301, L"CDiskSataVarnexQX301", L"QX301", L"QX301", kNoId, kNoId,
                                true,  kQx301Sata};
// The same firmware family as the QX301, and its type name, under a name of its own.
constexpr DriveKind kSataQB301 {kSata, S::VarnexQB301, L"CDiskSataVarnexQB301", L"QB301", L"QX301", kNoId, kNoId,
                                true,  kQx301Sata};

constexpr DriveKind kNvmeUnknown {kNvme, N::Base, L"CDiskNVMeBase", L"unknown", L"UNKNOWN", kNoId,
                                  kNoId, false,   kNvmeOnly};
constexpr std::wstring_view kQuillonClass = L"CDiskNVMeVarnexQuillon";
constexpr DriveKind kQuillon {kNvme, N::Quillon, kQuillonClass, L"Quillon", L"Quillon", kNoId, kNoId, true, kNvmeOnly};
constexpr DriveKind kQuillonQP100 {kNvme, N::Quillon, kQuillonClass, L"Quillon", L"QP100",
                                   kNoId, kNoId,      true,          kNvmeOnly};
constexpr DriveKind kQuillonQP105 {kNvme, N::Quillon, kQuillonClass, L"Quillon", L"QP105",
                                   kNoId, kNoId,      true,          kNvmeOnly};
constexpr DriveKind kTalvex {kNvme, N::Talvex,  L"CDiskNVMeVarnexTalvex", L"Talvex", L"QP301", kTalvexId, kVendor,
                             true,  kNvmeVendor};

// A model of a Morvin-family class: the family's kind, the model's type name and product id.
constexpr DriveKind MorvinModel(N diskClass, std::wstring_view className, std::wstring_view kind,
                                std::wstring_view typeName, std::int32_t productId) {
  return {kNvme, diskClass, className, kind, typeName, productId, kVendor, true, kNvmeVendor};
}
constexpr std::wstring_view kMorvinClass = L"CDiskNVMeVarnexMorvin";
constexpr std::wstring_view kMorvinPlusClass = L"CDiskNVMeVarnexMorvinPlus";
constexpr std::wstring_view kQP511Class = L"CDiskNVMeVarnexMorvinPlusQP511";
constexpr std::wstring_view kMorvin2Class = L"CDiskNVMeVarnexMorvin2";
// A Morvin named by the maker's name alone.
constexpr DriveKind kMorvin = MorvinModel(N::Morvin, kMorvinClass, L"Morvin", L"Morvin", kMorvinSecond);
constexpr DriveKind kMorvinQC401 = MorvinModel(N::Morvin, kMorvinClass, L"Morvin", L"QC401", kMorvinFirst);
constexpr DriveKind kMorvinQC411 = MorvinModel(N::Morvin, kMorvinClass, L"Morvin", L"QC411", kMorvinSecond);
constexpr DriveKind kMorvinQP401 = MorvinModel(N::Morvin, kMorvinClass, L"Morvin", L"QP401", kMorvinFirst);
constexpr DriveKind kMorvinQP411 = MorvinModel(N::Morvin, kMorvinClass, L"Morvin", L"QP411", kMorvinSecond);
constexpr DriveKind kMorvinPlusQC501 =
    MorvinModel(N::MorvinPlus, kMorvinPlusClass, L"MorvinPlus", L"QC501", kMorvinPlusFirst);
constexpr DriveKind kMorvinPlusQP501 =
    MorvinModel(N::MorvinPlus, kMorvinPlusClass, L"MorvinPlus", L"QP501", kMorvinPlusFirst);
constexpr DriveKind kQP511QC511 =
    MorvinModel(N::MorvinPlusQP511, kQP511Class, L"MorvinPlus", L"QC511", kMorvinPlusSecond);
constexpr DriveKind kQP511QP511 =
    MorvinModel(N::MorvinPlusQP511, kQP511Class, L"MorvinPlus", L"QP511", kMorvinPlusSecond);
constexpr DriveKind kMorvin2QC601 = MorvinModel(N::Morvin2, kMorvin2Class, L"Morvin2", L"QC601", kMorvin2First);
constexpr DriveKind kMorvin2QP601 = MorvinModel(N::Morvin2, kMorvin2Class, L"Morvin2", L"QP601", kMorvin2First);
constexpr DriveKind kMorvin2QP611 = MorvinModel(N::Morvin2, kMorvin2Class, L"Morvin2", L"QP611", kMorvin2Second);
constexpr DriveKind kMorvin2QC611 = MorvinModel(N::Morvin2, kMorvin2Class, L"Morvin2", L"QC611", kMorvin2Second);

constexpr const DriveKind* kSataRows[] = {&kSataUnknown, &kBreltPlus, &kBootstrap, &kSataQX211,
                                          &kSataQX213,   &kSataQX301, &kSataQB301};

// ---- Which row a model number has ------------------------------------------------------

// A rule: the model number contains one of the texts (empty ones are unused). A rule
// without a row leaves the choice to the part-number decoder of its bus.
struct ModelRule {
  std::array<std::wstring_view, 5> texts;
  const DriveKind* row;
};
constexpr const DriveKind* kByPartNumber = nullptr;

constexpr ModelRule kSataRules[] = {
    {{L"QX100", L"QX108"}, &kBreltPlus},
    {{L"QX211"}, &kSataQX211},
    {{L"QX213"}, &kSataQX213},
    {{L"QX301"}, &kSataQX301},
    {{L"QB301", L"QHTR52-", L"Q250TR4B-", L"Q500TR4B-", L"Q1000TR4B-"}, &kSataQB301},
    {{L"QNT"}, kByPartNumber},
    // A maker drive in boot mode reports no product code, only the maker's name.
    {{L"Sataboot", L"Varnex", L"varnex", L"VARNEX", L"VNXMS"}, &kBootstrap},
};

// SATA part numbers carry the controller in the 14th character of the whole model number
// (counted from its start, not from where "QNT" stands).
constexpr std::size_t kSataControllerPosition = 13;
struct SataController {
  wchar_t character;
  const DriveKind* row;
};
constexpr SataController kSataControllers[] = {{L'3', &kBreltPlus}, {L'N', &kSataQX213}, {L'7', &kSataQX301}};

// The models of one class stand in the order their codes are looked for, so that a model
// number that names two models of a class is the first of them (QC401 before QP401).
constexpr ModelRule kNvmeRules[] = {
    {{L"QP100"}, &kQuillonQP100},
    {{L"QP105"}, &kQuillonQP105},
    {{L"QP301", L"Talvex"}, &kTalvex},
    {{L"QC401"}, &kMorvinQC401},
    {{L"QC411"}, &kMorvinQC411},
    {{L"QP401"}, &kMorvinQP401},
    // The QP411 is to the QC411 what the QP401 is to the QC401: a Morvin of the second id.
    {{L"QP411"}, &kMorvinQP411},
    {{L"QC501"}, &kMorvinPlusQC501},
    {{L"QP501"}, &kMorvinPlusQP501},
    {{L"QC511"}, &kQP511QC511},
    {{L"QP511"}, &kQP511QP511},
    {{L"QC601"}, &kMorvin2QC601},
    {{L"QP601"}, &kMorvin2QP601},
    {{L"QP611"}, &kMorvin2QP611},
    {{L"QC611"}, &kMorvin2QC611},
    {{L"QN"}, kByPartNumber},
    {{L"VARNEXSSD", L"VarnexSSD"}, &kMorvin},
};

// NVMe part numbers: a three-letter prefix with the NAND generation and the controller in
// fixed positions after it. "QNT" names the client model of a class (QP...), "QNR" and
// "QNC" the other one (QC...).
struct GenerationCode {
  wchar_t character;
  std::wstring_view generation;
};
constexpr GenerationCode kLongPartGenerations[] = {{L'F', L"RZ04"}, {L'G', L"RZ07"}, {L'H', L"RZ07"}, {L'I', L"RZ09"},
                                                   {L'J', L"RZ10"}, {L'K', L"RZ12"}, {L'L', L"RZ12"}};
constexpr GenerationCode kShortPartGenerations[] = {{L'M', L"RZ07"}, {L'A', L"RZ09"}};

struct PartNumberLayout {
  std::wstring_view prefix;
  bool client;
  std::size_t generationOffset;  // from the prefix
  std::size_t controllerOffset;
  std::span<const GenerationCode> generations;
};
// The first prefix found decides, in this order.
constexpr PartNumberLayout kNvmePartNumbers[] = {
    {L"QNT", true, 11, 13, kLongPartGenerations},
    {L"QNR", false, 11, 13, kLongPartGenerations},
    {L"QNC", false, 4, 5, kShortPartGenerations},
};

// A controller row matches its character and, where it names them, the generation or the
// generation character itself; the first matching row wins.
struct NvmeController {
  wchar_t character;
  std::wstring_view generation;
  wchar_t generationCharacter;
  const DriveKind* client;
  const DriveKind* other;
};
constexpr NvmeController kNvmeControllers[] = {
    {L'5', {}, 0, &kQuillon, &kQuillon},
    {L'6', {}, 0, &kTalvex, &kTalvex},
    {L'8', {}, 0, &kMorvinQP401, &kMorvinQC401},
    {L'C', {}, 0, &kMorvin2QP601, &kMorvin2QC601},
    {L'L', L"RZ09", 0, &kQP511QP511, &kQP511QC511},
    {L'L', {}, L'I', &kQP511QP511, &kQP511QC511},
    {L'L', {}, 0, &kMorvinPlusQP501, &kMorvinPlusQC501},
};

// Every row a bus's rules can give holds a class of that bus, so that a factory never
// meets a row of the other bus.
constexpr bool OnBus(const DriveKind* row, DriveBus bus) {
  return row == nullptr || (row->bus == bus && (bus == kSata) == std::holds_alternative<SataDiskClass>(row->diskClass));
}
template <typename Rows>
constexpr bool AllOnBus(const Rows& rows, DriveBus bus) {
  return std::all_of(std::begin(rows), std::end(rows), [bus](const auto& rule) { return OnBus(rule.row, bus); });
}
static_assert(OnBus(&kSataUnknown, kSata) && AllOnBus(kSataRules, kSata) && AllOnBus(kSataControllers, kSata));
static_assert(std::all_of(std::begin(kSataRows), std::end(kSataRows),
                          [](const DriveKind* row) { return OnBus(row, kSata); }));
static_assert(OnBus(&kNvmeUnknown, kNvme) && AllOnBus(kNvmeRules, kNvme) &&
              std::all_of(std::begin(kNvmeControllers), std::end(kNvmeControllers),
                          [](const NvmeController& c) { return OnBus(c.client, kNvme) && OnBus(c.other, kNvme); }));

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

const ModelRule* FirstMatchingRule(std::span<const ModelRule> rules, std::wstring_view model) {
  for (const ModelRule& rule : rules) {
    const bool matches = std::any_of(rule.texts.begin(), rule.texts.end(), [&](std::wstring_view text) {
      return !text.empty() && model.find(text) != std::wstring_view::npos;
    });
    if (matches) return &rule;
  }
  return nullptr;
}

// The character at position, or 0 (which matches nothing) at or beyond the end.
wchar_t At(std::wstring_view text, std::size_t position) { return position < text.size() ? text[position] : 0; }

const DriveKind& DecodeSataPartNumber(std::wstring_view model) {
  const wchar_t controller = At(model, kSataControllerPosition);
  for (const SataController& row : kSataControllers) {
    if (row.character == controller) return *row.row;
  }
  return kSataUnknown;
}

const DriveKind& DecodeNvmePartNumber(std::wstring_view model) {
  for (const PartNumberLayout& layout : kNvmePartNumbers) {
    const std::size_t base = model.find(layout.prefix);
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
      return layout.client ? *row.client : *row.other;
    }
    return kNvmeUnknown;
  }
  return kNvmeUnknown;
}

}  // namespace

const DriveKind& KindOfModel(DriveBus bus, std::wstring_view modelNumber) {
  const bool nvme = bus == kNvme;
  const ModelRule* rule = FirstMatchingRule(nvme ? std::span<const ModelRule>(kNvmeRules) : kSataRules, modelNumber);
  if (rule == nullptr) return nvme ? kNvmeUnknown : kSataUnknown;
  if (rule->row != kByPartNumber) return *rule->row;
  return nvme ? DecodeNvmePartNumber(modelNumber) : DecodeSataPartNumber(modelNumber);
}

const DriveKind& KindOf(SataDiskClass diskClass) {
  for (const DriveKind* row : kSataRows) {
    if (row->diskClass == decltype(row->diskClass)(diskClass)) return *row;
  }
  return kSataUnknown;
}

const DriveKind& KindOfDisk(const CDiskModel& disk) {
  if (const DriveKind* row = disk.GetCatalogRow()) return *row;
  return disk.IsNVMe() ? kNvmeUnknown : kSataUnknown;
}

bool KeepsCatalogRow(const CDiskModel& disk, std::wstring_view modelName) {
  const DriveKind& now = KindOfDisk(disk);
  return &KindOfModel(now.bus, modelName) == &now;
}

std::span<const UpdatableProduct> UpdatableProducts() { return kProducts; }
std::span<const UpdateImage> UpdateImages() { return kImages; }

bool FloxUpdates(std::wstring_view modelName) {
  return std::any_of(std::begin(kProducts), std::end(kProducts), [&](const UpdatableProduct& product) {
    return platform::EqualsIgnoringCase(modelName, product.modelName);
  });
}

}  // namespace flox
