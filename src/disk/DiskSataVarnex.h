#pragma once
// The maker's own SATA drives. For the update tool they behave as any SATA drive; what
// they add is a model-type name (their drive catalog row's), the customer code read from
// the drive, and the vendor operations and diagnostics of the maker's service tools, which
// reach the drive through vendor-unique commands.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disk/DiskSataBase.h"
#include "disk/VendorModeSettings.h"

namespace flox {

class CDiskSataVarnexBase : public CDiskSataBase {
 public:
  CDiskSataVarnexBase();
  ~CDiskSataVarnexBase() override = default;

  // The name of the drive's catalog row, without a log line.
  std::wstring GetModelTypeName() override { return CatalogTypeName(); }
  // The version the firmware reports through vendor-unique commands; empty on failure.
  std::wstring GetInternalFWVersion() override;
  // Sets CustomerCode from the drive's device-information block; 0 when it cannot be read.
  std::int32_t UpdateCustomerCode() override;
  // Whether this class reads the customer code from the drive at all; one that does not
  // keeps the code the factory gave it.
  virtual bool ReadsCustomerCode() const { return true; }
  // As for any SATA drive, but named with the disk's own customer code.
  bool GetSMARTInfo(CSataSMARTInfo& info) override;

  virtual bool EnableVendorMode();
  virtual std::int32_t SetUartLogMode(std::int32_t mode);
  virtual std::int32_t SetUartLogFlushBuffers();
  virtual std::int32_t GetUartLogNandConfig(std::vector<std::uint8_t>& config);
  virtual std::int32_t ReadPage(std::int32_t page, std::vector<std::uint8_t>& data);
  virtual std::int32_t PrintDistribution(VthRequest& request, std::span<const std::uint32_t> counts);
  virtual std::int32_t GetReadBiasOfCellVth(const VthRequest& request, std::int32_t step, std::int32_t& bias);
  virtual std::int32_t GetCellCountsOfVth(const VthRequest& request, std::int32_t step,
                                          std::vector<std::uint32_t>& counts);
  virtual std::int32_t GetMaxVth(const VthRequest& request, std::int32_t& maxVth);
  virtual std::int32_t GetVarnexSMARTLog(std::vector<std::uint8_t>& record);
  virtual std::int32_t GetNandParam(std::vector<std::uint32_t>& parameters);
  virtual std::int32_t GetDefectList(std::int32_t defectType, std::vector<std::uint32_t>& entries);
  virtual std::int32_t GetPEErrorLog(std::vector<std::uint32_t>& dwords);
  virtual std::int32_t GetReadErrorLog(std::vector<std::uint32_t>& dwords);
  virtual std::int32_t GetPECount(std::vector<std::uint32_t>& counts);
  virtual std::int32_t SetPECounts(std::span<const std::uint32_t> counts);
  virtual std::int32_t SetVendorModeKey(std::uint32_t key);
  virtual std::int32_t GetDeviceInfo(std::vector<std::uint8_t>& block);
  virtual std::int32_t GetVthVoltage(std::int32_t step, std::int32_t& millivolts);

  // The identity changes travel as vendor-unique operations (text cut, padded with
  // blanks and in ATA byte order).
  std::int32_t ChangeSerialNumber(const std::wstring& serialNumber) override;
  std::int32_t ChangeModelNumber(const std::wstring& modelNumber) override;

  std::uint32_t GetVendorModeKey() const { return vendorModeKey_; }
  // The enable code of the maker's firmware, as the configuration gives it.
  void SetVendorEnableCode(std::uint32_t code) { enableCode_ = code; }
  std::uint32_t GetVendorEnableCode() const { return enableCode_; }

 protected:
  // Enables vendor mode, then reads result.size() bytes (whole pages) of operation code.
  bool VendorRead(std::uint32_t code, std::span<const std::uint32_t> arguments, std::span<std::uint8_t> result);
  // Enables vendor mode, then reads a paged list.
  bool VendorReadList(std::uint32_t code, std::uint32_t argument, std::vector<std::uint32_t>& words);

 private:
  std::int32_t ChangeIdentityText(const char* qualifiedName, std::int32_t line, const char* what,
                                  const std::wstring& oldText, const std::wstring& newText, std::size_t length,
                                  std::uint32_t code);

  std::uint32_t vendorModeKey_ = kDefaultVendorModeKey;
  std::uint32_t enableCode_ = kDefaultVendorEnableCode;
};

// A maker drive running its boot loader instead of its main firmware.
class CDiskSataVarnexBootMode : public CDiskSataVarnexBase {
 public:
  // "UNKNOWN", without a log line: a boot loader has no internal version to report.
  std::wstring GetInternalFWVersion() override;
  // A boot loader has no device information to take the customer code from.
  std::int32_t UpdateCustomerCode() override;
  bool ReadsCustomerCode() const override { return false; }
};

class CDiskSataVarnexQX211 : public CDiskSataVarnexBase {};

class CDiskSataVarnexQX213 : public CDiskSataVarnexQX211 {};

class CDiskSataVarnexQX301 : public CDiskSataVarnexQX213 {
 public:
  // One 4096-byte page of the firmware's UART log.
  std::int32_t ReadPage(std::int32_t page, std::vector<std::uint8_t>& data) override;
  // The threshold-voltage sweep: the number of read steps, the cell counts of the word
  // lines at one step, and the voltage of a step.
  std::int32_t GetMaxVth(const VthRequest& request, std::int32_t& maxVth) override;
  std::int32_t GetCellCountsOfVth(const VthRequest& request, std::int32_t step,
                                  std::vector<std::uint32_t>& counts) override;
  std::int32_t GetVthVoltage(std::int32_t step, std::int32_t& millivolts) override;
  // The vendor SMART record, which only this firmware family keeps.
  std::int32_t GetVarnexSMARTLog(std::vector<std::uint8_t>& record) override;
};

// Same firmware family as QX301.
class CDiskSataVarnexQB301 : public CDiskSataVarnexQX301 {};

}  // namespace flox
