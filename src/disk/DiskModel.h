#pragma once
// The record of one drive: how it is reached, what it reports about itself, and which
// customer's firmware it carries. Filled once by the disk factory at scan time.
#include <array>
#include <cstdint>
#include <string>

#include "platform/StorageStack.h"

namespace flox {

struct DriveKind;

class CDiskModel {
 public:
  CDiskModel() = default;
  virtual ~CDiskModel() = default;
  CDiskModel(const CDiskModel&) = delete;
  CDiskModel& operator=(const CDiskModel&) = delete;

  // Name of the customer code: 1 "NORDA" ... 9 "QUELM", anything else "UNKNOWN".
  virtual std::wstring GetCustomerCodeName() const;
  virtual std::int32_t GetCustomerCode() const { return CustomerCode; }
  virtual void SetCustomerCode(std::int32_t code) { CustomerCode = code; }
  // Invalid handle when PhysicalDriveNo is -1, else "\\.\PhysicalDrive%d" opened for
  // overlapped use. The caller closes it.
  virtual platform::Handle OpenDriveHandle() const;
  // Invalid handle when ScsiPort is -1, else "\\.\Scsi%d:". The caller closes it.
  virtual platform::Handle OpenScsiPortHandle() const;
  virtual void SetProductId(std::int32_t id) { ProductId = id; }
  virtual std::int32_t GetProductId() const { return ProductId; }
  virtual void SetVendorId(std::int32_t id) { VendorId = id; }
  virtual std::int32_t GetVendorId() const { return VendorId; }
  // True for the three NVMe transports (3, 4 and 5).
  virtual bool IsNVMe() const;

  const std::wstring& GetVolumeText() const { return VolumeText; }
  const std::wstring& GetModelName() const { return ModelName; }
  const std::wstring& GetFirmwareRev() const { return FirmwareRev; }
  const std::wstring& GetSerialNumber() const { return SerialNumber; }
  void SetVolumeText(const std::wstring& text) { VolumeText = text; }
  void SetModelName(const std::wstring& text) { ModelName = text; }
  void SetFirmwareRev(const std::wstring& text) { FirmwareRev = text; }
  void SetSerialNumber(const std::wstring& text) { SerialNumber = text; }

  // CapacityGB as "%u GB", the form the supported-model table compares.
  std::wstring GetCapacityText() const;

  // The drive catalog's row for this drive: the factory that made the object stamps it,
  // with the product and vendor identifiers the row gives, so that nothing has to read the
  // model name again to tell what the drive is. Null on an object no factory made.
  const DriveKind* GetCatalogRow() const { return catalogRow_; }
  void StampCatalogRow(const DriveKind& row);

  // The numeric fields are plain data: the factory fills them, everyone reads them.
  std::int32_t OemFlag = 0;                   // 1 for a drive of the maker
  std::int32_t PhysicalDriveNo = -1;          // N of "\\.\PhysicalDrive%d"
  std::int32_t ScsiPort = -1;                 // N of "\\.\Scsi%d:"
  std::int32_t ScsiBus = -1;                  // path number on that adapter
  std::uint32_t CapacityGB = 0;               // decimal gigabytes, truncated
  std::int32_t BusType = 0;                   // storage bus type the property query reported
  std::int32_t Transport = -1;                // TransportKind
  std::int32_t FormFactor = 0;                // IDENTIFY word 168
  std::int32_t ProtocolFamily = -1;           // 0 for the ATA transports, 1 for the NVMe ones
  std::int32_t ProductId = 0xFFFF;            // controller product id, maker NVMe drives only
  std::int32_t VendorId = 0xFFFF;             // vendor id, maker NVMe drives only
  std::array<std::uint8_t, 8> SasAddress {};  // drive behind a CSMI RAID controller
  std::int32_t RaidType = -1;                 // RAID type of its RAID set, -1 for other drives
  std::int32_t CustomerCode = 0;

 protected:
  // The model-type name of the stamped row; "UNKNOWN" on an object without one.
  std::wstring CatalogTypeName() const;

 private:
  const DriveKind* catalogRow_ = nullptr;
  std::wstring VolumeText = L"unallocated";
  std::wstring ModelName = L"unknown";
  std::wstring FirmwareRev = L"unknown";
  std::wstring SerialNumber = L"unknown";
};

}  // namespace flox
