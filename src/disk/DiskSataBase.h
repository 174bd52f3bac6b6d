#pragma once
// Any SATA drive: identify data, SMART pages, standby, the OEM part identifier in log 0x9A
// and a firmware update from a file, each built from the ATA command set.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disk/Disk.h"
#include "health/SmartInfo.h"

namespace flox {

class CDiskSataBase : public CDisk {
 public:
  CDiskSataBase() = default;
  ~CDiskSataBase() override = default;

  // 512 bytes of IDENTIFY DEVICE data.
  bool GetIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) override;
  // Words 23-26 of a fresh IDENTIFY DEVICE.
  bool ReadFirmwareRevision(std::wstring& revision) override;
  // SMART READ DATA (with the words of SwapSmartDataWords exchanged) and SMART READ
  // THRESHOLDS, 512 bytes each; nothing is handed out unless both reads succeed.
  bool GetSMARTData(std::vector<std::uint8_t>& smart, std::int32_t& smartLength, std::vector<std::uint8_t>& thresholds,
                    std::int32_t& thresholdsLength) override;
  // Logs "[info] FFU Success ..." or "[info] FFU FAILE ..." and returns the last command's
  // result; files that are empty or above 65,535 blocks are refused before anything is sent.
  std::int32_t UpdateFW(void* progressContext, const std::wstring& firmwarePath, ProgressFunction progress) override;
  bool SendStandByImmediate() override;
  // Not supported on a plain SATA drive.
  bool SetSecureErase(std::int32_t flag) override;
  bool NORDA_Set_ePPID(const std::wstring& revision) override;
  bool NORDA_Get_ePPID(std::wstring& ppid) override;

  // Reads both SMART pages into the report and parses them with customer code 6 (COMMON);
  // false, with the report untouched, when the drive refuses either read.
  virtual bool GetSMARTInfo(CSataSMARTInfo& info);
  // Reads SMART data and thresholds into the caller's pages (each only when its read
  // succeeds), then exchanges the SMART page's words whatever happened. Returns 1.
  virtual std::int32_t ReadSMARTBuffers(std::span<std::uint8_t, kSmartPageSize> smart,
                                        std::span<std::uint8_t, kSmartPageSize> thresholds);

 protected:
  bool ReadAndParseSMART(CSataSMARTInfo& info, std::int32_t customerCode);
};

}  // namespace flox
