#pragma once
// An NVMe drive of the maker: the disk record plus the host interface through which every
// operation reaches the drive. Each operation opens its handle (the physical drive for the
// in-box driver, the SCSI port for RST), makes its requests and closes it again.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk/Disk.h"
#include "nvme/HostDiskInterface.h"

namespace flox {

class CDiskNVMeBase : public CDisk {
 public:
  CDiskNVMeBase() = default;
  ~CDiskNVMeBase() override = default;

  std::wstring GetModelTypeName() override;
  std::wstring GetInternalFWVersion() override;
  // The log page (low 8 bits of logId, 4096 bytes) written unchanged to the file.
  bool GetLogPage_BIN(std::int32_t logId, const std::wstring& filePath) override;
  // Gives the disk the host interface of its family and transport.
  bool CreateInterface() override;
  // Identify controller data, 4096 bytes.
  bool GetIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length) override;
  // SMART / Health Information (log 0x02), 512 bytes; an NVMe drive has no thresholds page.
  bool GetSMARTData(std::vector<std::uint8_t>& smart, std::int32_t& smartLength, std::vector<std::uint8_t>& thresholds,
                    std::int32_t& thresholdsLength) override;
  // Downloads the file and commits it into the slot the running firmware came from; fails
  // (logged) when the controller refuses a piece or the commit.
  std::int32_t UpdateFW(void* progressContext, const std::wstring& firmwarePath, ProgressFunction progress) override;
  std::int32_t SetEraseAll() override { return 0; }
  std::int32_t SetFactory() override { return 0; }

  // Identify namespace data of namespace 1, 4096 bytes.
  virtual bool GetNamespaceIdentify(std::vector<std::uint8_t>& buffer, std::int32_t& length);
  // The Autonomous Power State Transition table (feature 0x0C) into 4096 bytes; only bits
  // 2:0 of select count. dword0, when given, receives completion dword 0 (bit 0: enabled).
  virtual bool GetAPSTFeature(std::uint8_t select, std::uint8_t* buffer, std::uint32_t* dword0 = nullptr);
  // Idle times (milliseconds, low 24 bits) of table entries 0-3; APST stays enabled.
  virtual bool SetAPSTIdleTimes(std::uint32_t t0, std::uint32_t t1, std::uint32_t t2, std::uint32_t t3);
  // Firmware Slot Information (log 0x03), 4096 bytes; byte 0 bits 2:0 is the running slot.
  virtual bool GetFWSlotInfo(std::vector<std::uint8_t>& buffer, std::int32_t& length);
  virtual bool EnterEngineerMode() { return false; }
  // Switches APST on or off through the family's Set Features, keeping the table the drive
  // reports; a disk whose host interface has no Set Features refuses.
  virtual bool SetAPSTEnabled(bool enabled);

  CHostDiskInterface* GetHostInterface() const { return HostInterface.get(); }

 protected:
  // The host interface of this disk's family: in-box driver or RST.
  virtual std::unique_ptr<CHostDiskInterface> MakeInterface(bool inBox) const;
  // The handle for one operation by Transport; invalid when it cannot be opened.
  platform::Handle OpenControlHandle() const;
  // The internal firmware version through the host interface, or "UNKNOWN".
  std::wstring ReadInternalFWVersion();
  // A 4096-byte read through the host interface; false when there is no interface or handle.
  // operation names the host-interface call in the log line of a failure.
  template <class Request>
  bool ReadBuffer(std::vector<std::uint8_t>& buffer, std::int32_t& length, std::uint32_t size,
                  std::wstring_view operation, Request request);
  // Set Features of APST through the family's NVMe_SetFeature; false, logged, when the
  // request fails, the controller refuses it or the disk's host interface has none.
  bool SendApstFeature(std::uint32_t value, const std::uint8_t* table, std::int32_t vendorForm, const char* operation);

  std::unique_ptr<CHostDiskInterface> HostInterface;
};

}  // namespace flox
