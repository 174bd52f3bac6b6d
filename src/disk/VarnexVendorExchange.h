#pragma once
// The vendor command sender of the maker's drives: one vendor-unique operation at a time,
// a parameter command followed by its execute command, addressed to a disk. The execute
// command is sent only after the parameter command succeeded.
#include <cstdint>
#include <span>
#include <vector>

#include "disk/DiskModel.h"
#include "platform/wire/VarnexVendor.h"

namespace flox {

class VarnexVendorExchange {
 public:
  explicit VarnexVendorExchange(const CDiskModel& disk) : disk_(disk) {}

  // The enable-vendor-mode exchange: page (enable code, 0, key), then an execute without
  // data.
  bool EnableVendorMode(std::uint32_t enableCode, std::uint32_t key) const;

  // An operation without data. extra: bytes placed in the parameter page after the
  // words (the text of an identity change), at wire::kVendorIdentityTextOffset.
  bool Run(std::uint32_t code, std::span<const std::uint32_t> arguments,
           std::span<const std::uint8_t> extra = {}) const;
  // An operation that reads result.size() / 512 pages (result: whole pages).
  bool Read(std::uint32_t code, std::span<const std::uint32_t> arguments, std::span<std::uint8_t> result) const;
  // An operation that writes data.size() / 512 pages (data: whole pages).
  bool Write(std::uint32_t code, std::span<const std::uint32_t> arguments, std::span<const std::uint8_t> data) const;

  // A paged list: the words after the count word, page by page (argument 2 = page number).
  bool ReadList(std::uint32_t code, std::uint32_t argument, std::vector<std::uint32_t>& words) const;
  // A paged raw record of size bytes.
  bool ReadRecord(std::uint32_t code, std::size_t size, std::vector<std::uint8_t>& record) const;

 private:
  bool SendParameters(std::span<const std::uint32_t> words, std::span<const std::uint8_t> extra) const;
  const CDiskModel& disk_;
};

}  // namespace flox
