#pragma once
// An ATA command: the 48-byte pass-through record, its data buffer and the three
// transports (ATA pass-through, SCSI pass-through with SAT, CSMI STP pass-through).
#include <cstdint>
#include <memory>

#include "ata/StorageCmd.h"
#include "platform/StorageStack.h"
#include "platform/wire/Ata.h"

namespace flox {

class CSataCmd : public CStorageCmd {
 public:
  CSataCmd();
  ~CSataCmd() override;

  std::int32_t Execute() override;
  std::uint8_t* GetDataBuffer(std::uint32_t& length) override;

  virtual void SetTarget(std::int32_t driveNumber, std::int32_t transport, std::int32_t scsiBus, std::int32_t scsiPort,
                         const std::uint8_t* sasAddress);
  virtual void CopySasAddress(const std::uint8_t* sasAddress);
  virtual void SetAtaFlags(std::uint16_t flags);
  virtual void SetFeatures(std::uint16_t features);
  virtual void SetCommand(std::uint8_t command);
  virtual std::int32_t SetSectorCount(std::uint16_t count, std::int32_t allocate);
  virtual void SetLbaLow(std::uint64_t lba);
  virtual void SetLbaMid(std::uint64_t lba);
  virtual void SetLbaHigh(std::uint64_t lba);
  virtual void SetLbaLowPair(std::uint16_t value);
  virtual void SetLbaMidPair(std::uint16_t value);
  virtual void SetLbaHighPair(std::uint16_t value);
  virtual void SetLba(std::uint64_t lba);
  virtual void SetDevice(std::uint8_t device);
  virtual bool WriteData(const void* source, std::uint32_t length);
  virtual void FreeDataBuffer();
  virtual std::int32_t Is48Bit() const { return is48Bit_; }
  virtual std::uint32_t GetSectorCount() const { return sectorCount_; }
  virtual void AttachDataBuffer(std::uint8_t count, std::uint8_t* callerBuffer);
  virtual void SetTimeout(std::uint32_t seconds);
  virtual void AllocDataBuffer(std::int64_t size);

  // The pass-through record as it stands (registers after Execute hold what came back).
  const platform::wire::AtaPassThroughDirect& Record() const { return record_; }

 protected:
  platform::wire::AtaPassThroughDirect record_ {};
  std::int32_t is48Bit_ = 0;
  std::uint32_t sectorCount_ = 0;
  std::int32_t externalBuffer_ = 0;

 private:
  // The buffer this command allocated (null when it has none or uses the caller's).
  std::unique_ptr<std::uint8_t[]> ownedBuffer_;

  // Takes bytes returned, result and system error of a call; false (error 4) when it failed.
  bool TakeIoResult(const platform::IoResult& io);
  void ExecuteAtaPassThrough();
  void ExecuteScsiSat();
  void ExecuteCsmi();
};

}  // namespace flox
