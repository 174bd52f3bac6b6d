#include "firmware/SupportModelInfo.h"

#include <algorithm>
#include <memory>

#include "discovery/DiskManager.h"
#include "discovery/ProductNames.h"
#include "disk/Disk.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

std::unique_ptr<CVarnexSupportModelInfo>& Instance() {
  static std::unique_ptr<CVarnexSupportModelInfo> instance;
  return instance;
}

bool Matches(const SupportModelRow& row, const CDisk& disk) {
  return platform::EqualsIgnoringCase(row.ModelName, disk.GetModelName()) &&
         platform::EqualsIgnoringCase(row.CapacityText, disk.GetCapacityText()) &&
         (row.FormFactor == 0 || disk.FormFactor == 0 || row.FormFactor == disk.FormFactor);
}

// One image per form factor: 134 for 2.5-inch drives (3), 136 for M.2 drives (7).
constexpr int kImage25Inch = 134;
constexpr int kImageM2 = 136;
constexpr std::int32_t kFormFactor25Inch = 3;
constexpr std::int32_t kFormFactorM2 = 7;

}  // namespace

CVarnexSupportModelInfo* CVarnexSupportModelInfo::GetInstance() {
  std::unique_ptr<CVarnexSupportModelInfo>& instance = Instance();
  if (!instance) {
    instance = std::make_unique<CVarnexSupportModelInfo>();
    instance->FillTable();
  }
  return instance.get();
}

void CVarnexSupportModelInfo::DestroyInstance() { Instance().reset(); }

void CVarnexSupportModelInfo::FillTable() {
  struct Product {
    std::wstring_view modelName;
    const wchar_t* capacityText;
  };
  static constexpr Product kProducts[] = {
      {kProductName128GB, L"128 GB"},
      {kProductName256GB, L"256 GB"},
      {kProductName512GB, L"512 GB"},
      {kProductName1TB, L"1024 GB"},
  };
  struct Image {
    std::int32_t resourceId;
    std::int32_t formFactor;
  };
  static constexpr Image kImages[] = {{kImage25Inch, kFormFactor25Inch}, {kImageM2, kFormFactorM2}};

  for (const Image& image : kImages) {
    for (const Product& product : kProducts) {
      rows_.push_back(SupportModelRow {std::wstring(product.modelName), product.capacityText, L"N1550X08",
                                       L"FWBinary", L"A02", image.resourceId, image.formFactor});
    }
  }
}

std::int32_t CVarnexSupportModelInfo::FindModel(const CDisk* disk, SupportModelRow& row) const {
  if (disk == nullptr) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (Matches(rows_[i], *disk)) {
      row = rows_[i];
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

std::int32_t CVarnexSupportModelInfo::IsSupported(std::int32_t listIndex) const {
  const CDiskManager* manager = CDiskManager::GetInstance();
  if (listIndex < 0 || listIndex >= manager->GetCount()) return 0;
  const CDisk* disk = manager->GetDisk(listIndex);
  if (disk == nullptr) return 0;
  SupportModelRow ignored;
  return FindModel(disk, ignored) >= 0 ? 1 : 0;
}

std::int32_t CVarnexSupportModelInfo::GetRow(std::int32_t index, SupportModelRow& row) const {
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return 0;
  row = rows_[static_cast<std::size_t>(index)];
  return 1;
}

}  // namespace flox
