// Writes a deterministic stand-in firmware image: the header the simulated drive checks,
// then pseudo-random bytes. Usage: make_standin_firmware OUT REVISION FORM_FACTOR LENGTH SEED

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/sim/Crc32.h"
#include "platform/sim/StandInFirmware.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: make_standin_firmware OUT REVISION FORM_FACTOR LENGTH SEED\n";
    return 2;
  }
  using flox::platform::sim::StandInFirmwareHeader;
  const unsigned long length = std::strtoul(argv[4], nullptr, 10);
  // Text that is not a number parses as 0 and is refused here too. The check also keeps the later
  // subtraction of the header size from wrapping.
  if (length < sizeof(StandInFirmwareHeader)) {
    std::cerr << "image length too small\n";
    return 2;
  }
  std::vector<unsigned char> image(length);
  // Xorshift never leaves a zero state, so the lowest bit is forced on. Seeds 4 and 5 therefore
  // give the same bytes.
  std::uint32_t state = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10)) | 1u;
  for (std::size_t i = sizeof(StandInFirmwareHeader); i < image.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    image[i] = static_cast<unsigned char>(state);
  }
  StandInFirmwareHeader header {};
  std::memcpy(header.Magic, flox::platform::sim::kStandInMagic, sizeof header.Magic);
  std::memset(header.Revision, ' ', sizeof header.Revision);
  // A longer revision is cut to the field, a shorter one keeps the spaces behind it, and no
  // terminating zero is added.
  std::memcpy(header.Revision, argv[2], std::min(std::strlen(argv[2]), sizeof header.Revision));
  header.FormFactor = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  header.ImageLength = static_cast<std::uint32_t>(length);
  // Covers only the bytes after the header, so they must be final by now, while the header itself
  // can still be copied in afterwards.
  header.Crc32 = flox::platform::sim::Crc32(image.data() + sizeof header, length - sizeof header);
  std::memcpy(image.data(), &header, sizeof header);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return out ? 0 : 1;
}
