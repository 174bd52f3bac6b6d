/*
 * Hands a disk's route to a command through its setters, the SAS address as a bare pointer.
 */
#include "disk/CommandAddress.h"

namespace flox {

void AddressCommand(CStorageCmd& command, const CDiskModel& disk) {
  command.SetPhysicalDriveNo(disk.PhysicalDriveNo);
  command.SetScsiPort(disk.ScsiPort);
  command.SetScsiBus(disk.ScsiBus);
  command.SetTransport(disk.Transport);
  command.SetSasAddress(disk.SasAddress.data());
}

}  // namespace flox
