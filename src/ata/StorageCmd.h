#pragma once
// Base of every command object: the target address, the result and the error code.
#include <array>
#include <cstdint>
#include <string>

#include "ata/CommandErrors.h"

namespace flox {

class CStorageCmd {
 public:
  CStorageCmd() = default;
  virtual ~CStorageCmd() = default;
  CStorageCmd(const CStorageCmd&) = delete;
  CStorageCmd& operator=(const CStorageCmd&) = delete;

  virtual std::int32_t GetWin32Error() const { return win32Error_; }
  virtual std::uint32_t GetBytesReturned() const { return bytesReturned_; }
  virtual std::int32_t GetResult() const { return result_; }
  virtual std::int32_t GetErrorCode() const { return errorCode_; }
  virtual std::int32_t GetPhysicalDriveNo() const { return physicalDriveNo_; }
  virtual std::int32_t GetScsiBus() const { return scsiBus_; }
  virtual std::int32_t GetScsiPort() const { return scsiPort_; }
  virtual std::int32_t GetTransport() const { return transport_; }
  virtual void SetPhysicalDriveNo(std::int32_t value) { physicalDriveNo_ = value; }
  virtual void SetScsiBus(std::int32_t value) { scsiBus_ = value; }
  virtual void SetScsiPort(std::int32_t value) { scsiPort_ = value; }
  virtual void SetTransport(std::int32_t value) { transport_ = value; }
  virtual std::wstring GetLabel() const { return label_; }
  virtual void SetLabel(const std::wstring& label) { label_ = label; }
  virtual void GetSasAddress(std::uint8_t out[8]) const;
  // A null pointer sets the address to zero.
  virtual void SetSasAddress(const std::uint8_t* address);
  virtual std::int32_t GetCommandCode() const { return commandCode_; }
  virtual std::int32_t Execute() {
    result_ = 0;
    return 0;
  }
  virtual std::uint8_t* GetDataBuffer(std::uint32_t& length) {
    length = 0;
    return nullptr;
  }

 protected:
  std::int32_t win32Error_ = 0;
  std::uint32_t bytesReturned_ = 0;
  std::int32_t result_ = 0;
  std::int32_t errorCode_ = CMD_NOT_RUN;
  std::int32_t physicalDriveNo_ = -1;
  std::int32_t scsiBus_ = -1;
  std::int32_t scsiPort_ = -1;
  std::int32_t transport_ = TRANSPORT_ATA_PT;
  std::array<std::uint8_t, 8> sasAddress_ {};
  std::int32_t commandCode_ = 0;
  std::wstring label_;
};

}  // namespace flox
