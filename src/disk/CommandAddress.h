#pragma once
// Every command sent to a disk is addressed with the disk's route, always in the same
// order: drive number, SCSI port, SCSI bus, transport, SAS address.
#include "ata/StorageCmd.h"
#include "disk/DiskModel.h"

namespace flox {

void AddressCommand(CStorageCmd& command, const CDiskModel& disk);

}  // namespace flox
