#pragma once
// The ATA commands the program sends, each with its register presets.
#include "ata/SataCmd.h"

namespace flox {

// IDENTIFY DEVICE (ECh): 512 bytes in.
class CSataAtaIdentify : public CSataCmd {
 public:
  CSataAtaIdentify();
  ~CSataAtaIdentify() override = default;
};

// SMART READ DATA (B0h/D0h): 512 bytes in.
class CSataAtaSMARTReadData : public CSataCmd {
 public:
  CSataAtaSMARTReadData();
  ~CSataAtaSMARTReadData() override = default;
};

// SMART READ THRESHOLDS (B0h/D1h): 512 bytes in.
class CSataAtaSMARTThreshHoldData : public CSataCmd {
 public:
  CSataAtaSMARTThreshHoldData();
  ~CSataAtaSMARTThreshHoldData() override = default;
};

// READ LOG EXT (2Fh): pages x 512 bytes in; the caller sets log address, page and count.
class CSataAtaReadLogExt : public CSataCmd {
 public:
  CSataAtaReadLogExt();
  ~CSataAtaReadLogExt() override = default;
};

// WRITE LOG EXT (3Fh): pages x 512 bytes out.
class CSataAtaWriteLogExt : public CSataCmd {
 public:
  CSataAtaWriteLogExt();
  ~CSataAtaWriteLogExt() override = default;
};

// DOWNLOAD MICROCODE (92h): the caller sets subcommand, block count, offset and data.
class CSataAtaDownloadMicrocode : public CSataCmd {
 public:
  CSataAtaDownloadMicrocode();
  ~CSataAtaDownloadMicrocode() override = default;
};

// STANDBY IMMEDIATE (E0h): no data.
class CSataStandbyImmediate : public CSataCmd {
 public:
  CSataStandbyImmediate();
  ~CSataStandbyImmediate() override = default;
};

}  // namespace flox
