#pragma once
// A drive as the rest of the program sees it: the record of CDiskModel plus one virtual
// operation per drive feature. Here every feature is refused; the SATA, maker and NVMe
// classes override what their drives can do.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disk/DiskModel.h"

namespace flox {

// Progress of a long operation: (context, total units, units done).
using ProgressFunction = void (*)(void* context, std::int32_t total, std::int32_t done);

// What a threshold-voltage distribution read covers; the result file's path comes back in
// ResultFilePath.
struct VthRequest {
  std::int32_t Channel = 0;
  std::int32_t Ce = 0;
  std::int32_t Lun = 0;
  std::int32_t FirstBlock = 0;
  std::int32_t LastBlock = 0;
  std::int32_t FirstWordLine = 0;
  std::int32_t LastWordLine = 0;
  std::int32_t CellMode = 0;
  std::int32_t ReadStep = 0;  // 0 means 3
  std::wstring ResultFilePath;
};

class CDisk : public CDiskModel {
 public:
  CDisk() = default;
  ~CDisk() override = default;

  // Text operations refuse with a log line and answer "UNKNOWN".
  virtual std::wstring GetModelTypeName();
  virtual std::wstring GetInternalFWVersion();

  // Diagnostic exports: 1 on success, 0 on failure.
  virtual std::int32_t GetSTDFALog_DefectList(std::int32_t defectType, const std::wstring& filePath,
                                              std::int32_t& count);
  virtual std::int32_t GetSTDFALog_ErrLogs(const std::wstring& filePath);
  virtual std::int32_t GetSTDFALog_PECount(const std::wstring& filePath);
  virtual std::int32_t GetSTDFALog_SMART(const std::wstring& filePath);
  virtual std::int32_t GetSTDFALog_SMART_EXTENSION(const std::wstring& filePath);
  virtual std::int32_t GetSTDFALog_SMART_EXTENSION_BIN(const std::wstring& filePath);
  virtual bool GetLogPage_BIN(std::int32_t logId, const std::wstring& filePath);
  virtual std::int32_t GetUARTLog(const std::wstring& filePath, std::int32_t firstPage, std::int32_t lastPage,
                                  ProgressFunction progress, void* context);
  virtual bool CreateInterface();

  // Raw identify data; the buffer and its length are handed out only on success.
  virtual bool GetIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length);
  // The firmware revision the drive reports now, read from it again (FirmwareRev is what
  // the scan saw); handed out only on success.
  virtual bool ReadFirmwareRevision(std::wstring& revision);
  // SMART data and thresholds (SATA: 512 bytes each). A drive that has no thresholds page
  // (NVMe) hands out an empty thresholds buffer of length 0.
  virtual bool GetSMARTData(std::vector<std::uint8_t>& smart, std::int32_t& smartLength,
                            std::vector<std::uint8_t>& thresholds, std::int32_t& thresholdsLength);
  // The path argument receives the written file's path.
  virtual std::int32_t GetFWParameterAsCSVFile(std::wstring& path);
  virtual std::int32_t GetFWDeviceInfoAsCSVFile(std::wstring& path);
  virtual std::int32_t UpdateCustomerCode();
  // Firmware update from a file. The progress function (may be null) is called with the
  // image size in 512-byte blocks and the blocks done.
  virtual std::int32_t UpdateFW(void* progressContext, const std::wstring& firmwarePath, ProgressFunction progress);
  virtual std::int32_t BackupDiskInfo(std::wstring& path);
  virtual std::int32_t RestoreDiskInfo(const std::wstring& backupPath);
  virtual std::int32_t ChangeSerialNumber(const std::wstring& serialNumber);
  virtual std::int32_t ChangeModelNumber(const std::wstring& modelNumber);
  virtual std::int32_t SetEraseAll();
  virtual std::int32_t SetFactory();
  virtual std::int32_t GetVthInfo(VthRequest& request, ProgressFunction progress, void* context);
  virtual bool SendStandByImmediate();
  virtual bool SetSecureErase(std::int32_t flag);
  // The OEM part identifier: write the three-character revision, read the whole text.
  virtual bool NORDA_Set_ePPID(const std::wstring& revision);
  virtual bool NORDA_Get_ePPID(std::wstring& ppid);

 protected:
  // Writes "[ERROR][<qualifiedName>] This disk doesn't support this feature!!!".
  static void LogUnsupported(const char* qualifiedName);
};

}  // namespace flox
