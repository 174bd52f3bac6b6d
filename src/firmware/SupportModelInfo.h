#pragma once
// The models this build may update, each with its firmware image and the PPID revision
// written after the update. One table for the whole process.
#include <cstdint>
#include <string>
#include <vector>

namespace flox {

class CDisk;

struct SupportModelRow {
  std::wstring ModelName;     // as the drive reports it
  std::wstring CapacityText;  // as CDiskModel::GetCapacityText formats it
  std::wstring TargetFWRev;   // revision the image carries
  std::wstring ResourceType;  // resource type of the image
  std::wstring PpidRevision;  // written into the PPID after the update; "" or "0": none
  std::int32_t ResourceId = 0;
  std::int32_t FormFactor = 0;  // IDENTIFY word 168 the image is for; 0 means any
};

class CVarnexSupportModelInfo {
 public:
  // The process-wide table, created and filled on first use.
  static CVarnexSupportModelInfo* GetInstance();
  // Destroys the table (the main window does so when it goes away); a later GetInstance
  // builds a new one.
  static void DestroyInstance();

  CVarnexSupportModelInfo() = default;
  virtual ~CVarnexSupportModelInfo() = default;
  CVarnexSupportModelInfo(const CVarnexSupportModelInfo&) = delete;
  CVarnexSupportModelInfo& operator=(const CVarnexSupportModelInfo&) = delete;

  // Appends the eight rows of this build, in search order.
  void FillTable();
  // Index of the first row that matches the disk (copied into row), or -1. A row matches
  // when model name and capacity text are equal ignoring letter case and the form factors
  // are equal or either is 0. The disk must not be null.
  std::int32_t FindModel(const CDisk* disk, SupportModelRow& row) const;
  // 1 when the disk has a matching row; 0 for no match, no disk or an empty table.
  std::int32_t IsSupported(const CDisk* disk) const;
  // Copies row index and returns 1, or returns 0 when there is no such row.
  std::int32_t GetRow(std::int32_t index, SupportModelRow& row) const;

 private:
  std::vector<SupportModelRow> rows_;
};

}  // namespace flox
