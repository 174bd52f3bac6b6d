#include "nvme/DiskNVMeVarnex.h"

#include <initializer_list>
#include <string_view>

#include "ata/DeviceOpen.h"
#include "log/LogFile.h"
#include "nvme/NvmeStatusText.h"
#include "nvme/VarnexNvmeIds.h"

namespace flox {
namespace {

bool Has(const std::wstring& name, std::wstring_view text) { return name.find(text) != std::wstring::npos; }

bool HasAny(const std::wstring& name, std::initializer_list<std::wstring_view> texts) {
  for (std::wstring_view text : texts) {
    if (Has(name, text)) return true;
  }
  return false;
}

// One model-type rule: the first of its texts found in the name gives the result.
struct TypeRule {
  std::wstring_view text;
  const wchar_t* type;
};

// Direct model codes in order, then the part-number prefixes: "QN" with "QNT" gives the
// client type, with "QNC" or "QNR" the other.
std::wstring ModelType(const std::wstring& name, std::initializer_list<TypeRule> codes, const wchar_t* partT,
                       const wchar_t* partCR, const wchar_t* otherwise) {
  for (const TypeRule& rule : codes) {
    if (Has(name, rule.text)) return rule.type;
  }
  if (Has(name, L"QN")) {
    if (Has(name, L"QNT")) return partT;
    if (HasAny(name, {L"QNC", L"QNR"})) return partCR;
  }
  return otherwise;
}

constexpr std::uint32_t kEngineerMode = 1;

}  // namespace

CDiskNVMeVarnexTalvex::CDiskNVMeVarnexTalvex() {
  OemFlag = 1;
  ProductId = varnex_ids::kTalvex;
  VendorId = varnex_ids::kVendor;
}

std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexTalvex::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexTalvexWinInBox>();
  return std::make_unique<CNVMeVarnexTalvexWinIRST>();
}

std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexMorvin::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexMorvinInBox>();
  return std::make_unique<CNVMeVarnexMorvinIRST>();
}

std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexQuillon::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexQuillonWinInBox>();
  return std::make_unique<CNVMeVarnexQuillonWinIRST>();
}

bool CDiskNVMeVarnexMorvin::EnterEngineerMode() {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return false;
  NVMeStatusWord status = 0;
  return HostInterface->NVMe_SetFwMode(handle.Get(), &status, kEngineerMode, ScsiBus) == 0;
}

std::int32_t CDiskNVMeVarnexMorvin::GetProductId() const {
  const std::wstring& name = GetModelName();
  if (Has(name, L"QC401")) return varnex_ids::kMorvinFirst;
  if (Has(name, L"QC411")) return varnex_ids::kMorvinSecond;
  if (Has(name, L"QP401")) return varnex_ids::kMorvinFirst;
  if (Has(name, L"QP411")) return varnex_ids::kMorvinSecond;
  if (Has(name, L"QN") && HasAny(name, {L"QNT", L"QNC", L"QNR"})) return varnex_ids::kMorvinFirst;
  return varnex_ids::kMorvinSecond;
}

std::int32_t CDiskNVMeVarnexMorvinPlus::GetProductId() const {
  const std::wstring& name = GetModelName();
  if (HasAny(name, {L"QC501", L"QP501"})) return varnex_ids::kMorvinPlusFirst;
  if (HasAny(name, {L"QP511", L"QC511"})) return varnex_ids::kMorvinPlusSecond;
  return varnex_ids::kMorvinPlusFirst;
}

std::int32_t CDiskNVMeVarnexMorvinPlusQP511::GetProductId() const { return varnex_ids::kMorvinPlusSecond; }

std::int32_t CDiskNVMeVarnexMorvin2::GetProductId() const {
  const std::wstring& name = GetModelName();
  if (HasAny(name, {L"QC601", L"QP601"})) return varnex_ids::kMorvin2First;
  if (HasAny(name, {L"QP611", L"QC611"})) return varnex_ids::kMorvin2Second;
  return varnex_ids::kMorvin2First;
}

std::wstring CDiskNVMeVarnexMorvin::GetModelTypeName() {
  return ModelType(GetModelName(),
                   {{L"QC401", L"QC401"}, {L"QC411", L"QC411"}, {L"QP401", L"QP401"}, {L"QP411", L"QP411"}},
                   L"QP401", L"QC401", L"Morvin");
}

std::wstring CDiskNVMeVarnexMorvinPlus::GetModelTypeName() {
  return ModelType(GetModelName(),
                   {{L"QC501", L"QC501"}, {L"QP501", L"QP501"}, {L"QP511", L"QP511"}, {L"QC511", L"QC511"}},
                   L"QP501", L"QC501", L"MorvinPlus");
}

std::wstring CDiskNVMeVarnexMorvinPlusQP511::GetModelTypeName() {
  return ModelType(GetModelName(), {{L"QC511", L"QC511"}, {L"QP511", L"QP511"}}, L"QP511", L"QC511",
                   L"MorvinPlus");
}

std::wstring CDiskNVMeVarnexMorvin2::GetModelTypeName() {
  return ModelType(GetModelName(),
                   {{L"QC601", L"QC601"}, {L"QP601", L"QP601"}, {L"QP611", L"QP611"}, {L"QC611", L"QC611"}},
                   L"QP601", L"QC601", L"Morvin2");
}

std::wstring CDiskNVMeVarnexQuillon::GetModelTypeName() {
  const std::wstring& name = GetModelName();
  if (Has(name, L"QP100")) return L"QP100";
  if (Has(name, L"QP105")) return L"QP105";
  return L"Quillon";
}

bool CDiskNVMeVarnexTalvex::ReadVuLog(std::uint32_t selectorA, std::uint32_t selectorB, std::uint32_t length,
                                      std::vector<std::uint8_t>& log, VuLogProgress progress) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR] NVMe_ReadVuLog : Please check the interface with handle value");
    return false;
  }
  std::vector<std::uint8_t> data(length, 0);
  NVMeStatusWord status = 0;
  const std::uint32_t error =
      HostInterface->NVMe_ReadVuLog(handle.Get(), &status, selectorA, selectorB, length, data.data(), progress, ScsiBus);
  if (error != 0) {
    LogHostFailure(L"NVMe_ReadVuLog", error);
    return false;
  }
  log = std::move(data);
  return true;
}

}  // namespace flox
