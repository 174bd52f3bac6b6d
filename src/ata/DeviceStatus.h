#pragma once
// What the status register a drive returned says about the command it ran.
#include <cstdint>

#include "ata/CommandErrors.h"
#include "platform/wire/Ata.h"

namespace flox {

// CMD_ERR_DEVICE when the status shows ERR, or DRQ (the drive still wants to move data
// after the command ended); CMD_OK otherwise.
inline std::int32_t JudgeAtaStatus(std::uint8_t status) {
  constexpr std::uint8_t kFailed = platform::wire::kAtaStatusErr | platform::wire::kAtaStatusDrq;
  return (status & kFailed) != 0 ? CMD_ERR_DEVICE : CMD_OK;
}

}  // namespace flox
