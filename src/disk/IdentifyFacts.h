#pragma once
// What a SATA drive's IDENTIFY DEVICE page tells beyond its identity texts: the firmware
// revision it runs now and its world wide name, both from one page, so that a caller that
// needs both sends the drive one command.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/wire/Identify.h"

namespace flox {

using IdentifyPage = std::span<const std::uint8_t, platform::wire::kIdentifyPageSize>;

// Words 23-26, trimmed as every identity text is.
std::wstring AtaFirmwareRevision(IdentifyPage identify);

// Words 108-111 as 16 lower-case hexadecimal digits, word 108 first (the NAA digit leads);
// none unless word 84 or 87 is valid (bits 15:14 are 01b) and says the drive has a world
// wide name, and none for a name of all zeros, which names no drive.
std::optional<std::string> AtaWorldWideName(IdentifyPage identify);

}  // namespace flox
