/*
 * Keeps one lazily built table that pairs each updatable product with each firmware image, and
 * searches it for a given disk. GetInstance creates and fills the table, and the lookups then scan
 * its rows in order, so the order of filling decides which row wins when several match. Callers
 * receive copies of rows, which stay usable after DestroyInstance.
 */
#include "firmware/SupportModelInfo.h"

#include <algorithm>
#include <memory>

#include "discovery/DriveCatalog.h"
#include "disk/Disk.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

// Holds the single owner of the table; GetInstance and DestroyInstance both go through this
// reference, so resetting it makes the next GetInstance build afresh.
std::unique_ptr<CVarnexSupportModelInfo>& Instance() {
  static std::unique_ptr<CVarnexSupportModelInfo> instance;
  return instance;
}

// A form factor of 0 on either side acts as a wildcard, so a disk that reports 0 can match a row
// of each image and gets the one that was filled in first.
bool Matches(const SupportModelRow& row, const CDisk& disk) {
  return platform::EqualsIgnoringCase(row.ModelName, disk.GetModelName()) &&
         platform::EqualsIgnoringCase(row.CapacityText, disk.GetCapacityText()) &&
         (row.FormFactor == 0 || disk.FormFactor == 0 || row.FormFactor == disk.FormFactor);
}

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

// Appends without clearing, so it must run once per object; GetInstance already does this, and a
// second call would double the rows.
void CVarnexSupportModelInfo::FillTable() {
  // The drive catalog's products, first all with the 2.5-inch image, then all with the M.2 one.
  for (const UpdateImage& image : UpdateImages()) {
    for (const UpdatableProduct& product : UpdatableProducts()) {
      rows_.push_back(SupportModelRow {std::wstring(product.modelName), std::wstring(product.capacityText),
                                       std::wstring(kUpdateTargetFirmware), std::wstring(kUpdateResourceType),
                                       std::wstring(kUpdatePpidRevision), image.resourceId, image.formFactor});
    }
  }
}

// A null disk gives -1, the same as no match, and row is written only when a match is found.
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

std::int32_t CVarnexSupportModelInfo::IsSupported(const CDisk* disk) const {
  SupportModelRow ignored;
  return FindModel(disk, ignored) >= 0 ? 1 : 0;
}

std::int32_t CVarnexSupportModelInfo::GetRow(std::int32_t index, SupportModelRow& row) const {
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return 0;
  row = rows_[static_cast<std::size_t>(index)];
  return 1;
}

}  // namespace flox
