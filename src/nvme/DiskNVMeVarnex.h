#pragma once
// The maker's NVMe controller families. What tells them apart is the host interface each
// speaks through and the operations it offers; their model-type name and identifiers are
// those of the drive catalog row the factory stamped on the disk.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // The vendor log of selectors a and b: length bytes, read in 4096-byte pieces, every
  // piece judged; progress hears the bytes read after each piece. False, logged, when the
  // drive cannot be reached or refuses a piece; log is then left as it was.
  bool ReadVuLog(std::uint32_t selectorA, std::uint32_t selectorB, std::uint32_t length, std::vector<std::uint8_t>& log,
                 VuLogProgress progress = {});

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
