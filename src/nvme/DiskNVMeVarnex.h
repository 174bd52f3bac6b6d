#pragma once
// The maker's NVMe controller families. What tells them apart is the host interface each
// speaks through and the operations it offers; their model-type name and identifiers are
// those of the drive catalog row the factory stamped on the disk.
#include <cstdint>
#include <memory>
#include <string>

#include "nvme/DiskNVMeBase.h"
#include "nvme/VarnexHostInterfaces.h"

namespace flox {

class CDiskNVMeVarnexTalvex : public CDiskNVMeBase {
 public:
  CDiskNVMeVarnexTalvex() { OemFlag = 1; }
  std::wstring GetModelTypeName() override { return CatalogTypeName(); }
  std::wstring GetInternalFWVersion() override { return ReadInternalFWVersion(); }
  // The diagnostic exports (TalvexDefectExports.cpp, TalvexSmartExports.cpp).
  std::int32_t GetSTDFALog_DefectList(std::int32_t defectType, const std::wstring& filePath,
                                      std::int32_t& count) override;
  std::int32_t GetSTDFALog_ErrLogs(const std::wstring& filePath) override;
  std::int32_t GetSTDFALog_PECount(const std::wstring& filePath) override;
  std::int32_t GetSTDFALog_SMART(const std::wstring& filePath) override;
  std::int32_t GetSTDFALog_SMART_EXTENSION(const std::wstring& filePath) override;
  std::int32_t GetSTDFALog_SMART_EXTENSION_BIN(const std::wstring& filePath) override;

 protected:
  std::unique_ptr<CHostDiskInterface> MakeInterface(bool inBox) const override;
};

class CDiskNVMeVarnexMorvin : public CDiskNVMeVarnexTalvex {
 public:
  bool EnterEngineerMode() override;

 protected:
  std::unique_ptr<CHostDiskInterface> MakeInterface(bool inBox) const override;
};

class CDiskNVMeVarnexMorvinPlus : public CDiskNVMeVarnexMorvin {};

class CDiskNVMeVarnexMorvinPlusQP511 : public CDiskNVMeVarnexMorvinPlus {};

class CDiskNVMeVarnexMorvin2 : public CDiskNVMeVarnexMorvinPlusQP511 {};

class CDiskNVMeVarnexQuillon : public CDiskNVMeBase {
 public:
  CDiskNVMeVarnexQuillon() { OemFlag = 1; }
  std::wstring GetModelTypeName() override { return CatalogTypeName(); }
  std::wstring GetInternalFWVersion() override { return ReadInternalFWVersion(); }

 protected:
  std::unique_ptr<CHostDiskInterface> MakeInterface(bool inBox) const override;
};

}  // namespace flox
