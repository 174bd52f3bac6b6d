#pragma once
// IDENTIFY DEVICE data written field by field, the way a drive lays them out, so that a
// test can put exactly the bytes it means into a field (padding, zeros, odd characters).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace flox::testing {

class IdentifyPageBuilder {
 public:
  // ATA text: two characters per word, the first in the high byte; the rest of the field
  // stays zero unless the text fills it.
  IdentifyPageBuilder& Text(std::size_t offset, std::size_t length, std::string_view text) {
    for (std::size_t i = 0; i < text.size() && i < length; ++i) {
      page_[offset + (i ^ 1)] = static_cast<std::uint8_t>(text[i]);
    }
    return *this;
  }
  IdentifyPageBuilder& Serial(std::string_view text) { return Text(20, 20, text); }
  IdentifyPageBuilder& Firmware(std::string_view text) { return Text(46, 8, text); }
  IdentifyPageBuilder& Model(std::string_view text) { return Text(54, 40, text); }
  IdentifyPageBuilder& Sectors(std::uint64_t sectors) {
    for (std::size_t i = 0; i < 8; ++i) page_[200 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
    return *this;
  }
  IdentifyPageBuilder& FormFactor(std::uint16_t value) {
    page_[336] = static_cast<std::uint8_t>(value);
    page_[337] = static_cast<std::uint8_t>(value >> 8);
    return *this;
  }

  // Bytes exactly as given, for fields whose words a drive fills in unusual ways.
  template <std::size_t N>
  IdentifyPageBuilder& Bytes(std::size_t offset, const std::uint8_t (&bytes)[N]) {
    for (std::size_t i = 0; i < N; ++i) page_[offset + i] = bytes[i];
    return *this;
  }

  const std::array<std::uint8_t, 512>& Page() const { return page_; }

 private:
  std::array<std::uint8_t, 512> page_ {};
};

}  // namespace flox::testing
