#pragma once
// The maker's vendor-unique commands (ATA command FFh): a parameter command that carries
// an operation code and its arguments in a data-out page, and the execute commands that
// run the operation without data, with pages in or with pages out. The operations and
// their sequences are in platform/wire/VarnexVendor.h.
#include <cstdint>
#include <span>

#include "ata/SataCmd.h"

namespace flox {

class CSataVarnexVuCmd : public CSataCmd {
 public:
  CSataVarnexVuCmd() = default;
  ~CSataVarnexVuCmd() override = default;

  // Clears the addressing and the task files, sets the record's length, transfer length
  // (pages x 512), timeout and flags, allocates a zeroed buffer of pages x 512 bytes, and
  // sets count = pages, features 0, LBA 0, device 40h, command FFh. False (no buffer,
  // length 0) when the buffer cannot be allocated.
  virtual bool InitVendorCommand(std::uint8_t pages, std::uint16_t ataFlags, std::uint32_t timeoutSeconds);
  // Writes values as the first 32-bit little-endian words of the buffer; nothing without a
  // buffer, for no values, or past the buffer's end.
  virtual void WriteParameters(std::span<const std::uint32_t> values);
  // Store one parameter, then rewrite the first three words with all three.
  virtual void SetParameter1(std::uint32_t value);
  virtual void SetParameter2(std::uint32_t value);
  virtual void SetParameter3(std::uint32_t value);

 protected:
  std::uint32_t parameter1_ = 0;
  std::uint32_t parameter2_ = 0;
  std::uint32_t parameter3_ = 0;

 private:
  void WriteThreeParameters();
};

// The parameter page of the enable-vendor-mode exchange.
class CSataVarnexVUEnableVUCmd : public CSataVarnexVuCmd {};

// Executes the operation of the last parameter command; no data.
class CSataVarnexVuExecuteCmd : public CSataVarnexVuCmd {
 public:
  CSataVarnexVuExecuteCmd();
};

// Executes it and reads its result: the caller sets the count of pages and attaches the
// buffer (AttachDataBuffer).
class CSataVarnexVuExecuteGet : public CSataVarnexVuCmd {
 public:
  CSataVarnexVuExecuteGet();
};

// Executes it and writes pages to the drive: the caller sets the count and the data.
class CSataVarnexVuExecuteSet : public CSataVarnexVuCmd {
 public:
  CSataVarnexVuExecuteSet();
};

// Parameter commands of the device-information and NAND-parameter reads.
class CSataVarnexVuGetDeviceInfo : public CSataVarnexVuCmd {};
class CSataVarnexVuGetNandParam : public CSataVarnexVuCmd {};

}  // namespace flox
