#include "ata/StorageCmd.h"

#include <algorithm>

namespace flox {

void CStorageCmd::GetSasAddress(std::uint8_t out[8]) const { std::copy(sasAddress_.begin(), sasAddress_.end(), out); }

void CStorageCmd::SetSasAddress(const std::uint8_t* address) {
  if (address == nullptr) {
    sasAddress_.fill(0);
    return;
  }
  std::copy(address, address + sasAddress_.size(), sasAddress_.begin());
}

}  // namespace flox
