#pragma once
// Result codes of commands and requests (one numbering for the command layer and the
// request layer).
#include <cstdint>

namespace flox {

enum CommandError : std::int32_t {
  CMD_OK = 0,
  CMD_NOT_RUN = 1,
  CMD_ERR_OPEN = 2,
  CMD_ERR_NOMEM = 3,
  CMD_ERR_IOCTL = 4,
  CMD_ERR_DEVICE = 5,
  CMD_ERR_TIMEOUT = 7,
  CMD_ERR_TRANSPORT = 9,
  CMD_ERR_EMPTY_IDENTIFY = 11,
  CMD_ERR_SENSE = 12,
  CMD_ERR_NVME_STATUS = 21,
  CMD_ERR_NVME_KIND = 22,
  CMD_ERR_CANCELLED = 25,
  CMD_ERR_NO_DRIVE = 26,
};

// Transport kinds: how commands reach a drive. Carried by the disk, copied into every
// command and request.
enum TransportKind : std::int32_t {
  TRANSPORT_ATA_PT = 0,
  TRANSPORT_SCSI_SAT = 1,
  TRANSPORT_CSMI = 2,
  TRANSPORT_NVME_INBOX = 3,
  TRANSPORT_NVME_IRST = 4,
  TRANSPORT_NVME_RAID = 5,
};

}  // namespace flox
