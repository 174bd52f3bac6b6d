#pragma once
// A serial or model number as the drive stores it in IDENTIFY DEVICE: cut to the field's
// length, padded with blanks, and the two bytes of every pair exchanged (ATA string order).
#include <cstddef>
#include <string>

namespace flox {

std::string AtaIdentityText(std::string text, std::size_t length);

}  // namespace flox
