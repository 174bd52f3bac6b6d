#include "disk/VarnexVendorExchange.h"

#include <algorithm>
#include <array>

#include "ata/VarnexVuCmd.h"
#include "disk/CommandAddress.h"
#include "log/LogFile.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint16_t kParameterFlags = wire::kAtaFlagsDataOut | wire::kAtaFlagsUseDma;
constexpr std::size_t kMaxArguments = 8;

// The code followed by the arguments, as the parameter page carries them.
std::vector<std::uint32_t> Words(std::uint32_t code, std::span<const std::uint32_t> arguments) {
  std::vector<std::uint32_t> words {code};
  words.insert(words.end(), arguments.begin(), arguments.begin() + std::min(arguments.size(), kMaxArguments));
  return words;
}

}  // namespace

bool VarnexVendorExchange::SendParameters(std::span<const std::uint32_t> words,
                                          std::span<const std::uint8_t> extra) const {
  CSataVarnexVuCmd parameters;
  if (!parameters.InitVendorCommand(1, kParameterFlags, wire::kVendorTimeoutSeconds)) return false;
  parameters.WriteParameters(words);
  if (!extra.empty()) {
    std::uint32_t length = 0;
    std::uint8_t* page = parameters.GetDataBuffer(length);
    if (page == nullptr || extra.size() > length - wire::kVendorIdentityTextOffset) return false;
    std::copy(extra.begin(), extra.end(), page + wire::kVendorIdentityTextOffset);
  }
  AddressCommand(parameters, disk_);
  return parameters.Execute() != 0;
}

bool VarnexVendorExchange::EnableVendorMode(std::uint32_t enableCode, std::uint32_t key) const {
  CSataVarnexVUEnableVUCmd enable;
  if (!enable.InitVendorCommand(1, kParameterFlags, wire::kVendorTimeoutSeconds)) return false;
  std::array<std::uint32_t, 3> words {};
  words[wire::kVendorEnableCodeWord] = enableCode;
  words[wire::kVendorEnableKeyWord] = key;
  enable.WriteParameters(words);
  AddressCommand(enable, disk_);
  if (enable.Execute() == 0) return false;
  CSataVarnexVuExecuteCmd execute;
  AddressCommand(execute, disk_);
  return execute.Execute() != 0;
}

bool VarnexVendorExchange::Run(std::uint32_t code, std::span<const std::uint32_t> arguments,
                               std::span<const std::uint8_t> extra) const {
  if (!SendParameters(Words(code, arguments), extra)) return false;
  CSataVarnexVuExecuteCmd execute;
  AddressCommand(execute, disk_);
  return execute.Execute() != 0;
}

bool VarnexVendorExchange::Read(std::uint32_t code, std::span<const std::uint32_t> arguments,
                                std::span<std::uint8_t> result) const {
  const std::size_t pages = result.size() / wire::kVendorPageSize;
  if (pages == 0 || pages > wire::kVendorMaxPages || !SendParameters(Words(code, arguments), {})) return false;
  std::fill(result.begin(), result.end(), 0);
  CSataVarnexVuExecuteGet execute;
  execute.AttachDataBuffer(static_cast<std::uint8_t>(pages), result.data());
  AddressCommand(execute, disk_);
  return execute.Execute() != 0;
}

bool VarnexVendorExchange::Write(std::uint32_t code, std::span<const std::uint32_t> arguments,
                                 std::span<const std::uint8_t> data) const {
  const std::size_t pages = data.size() / wire::kVendorPageSize;
  if (pages == 0 || pages > wire::kVendorMaxPages || !SendParameters(Words(code, arguments), {})) return false;
  CSataVarnexVuExecuteSet execute;
  if (execute.SetSectorCount(static_cast<std::uint16_t>(pages), 1) == 0 ||
      !execute.WriteData(data.data(), static_cast<std::uint32_t>(pages * wire::kVendorPageSize))) {
    return false;
  }
  AddressCommand(execute, disk_);
  return execute.Execute() != 0;
}

bool VarnexVendorExchange::ReadList(std::uint32_t code, std::uint32_t argument,
                                    std::vector<std::uint32_t>& words) const {
  std::array<std::uint8_t, wire::kVendorPageSize> page {};
  std::vector<std::uint32_t> stream;
  std::uint32_t total = 0;  // words after the count word
  for (std::uint32_t index = 0;; ++index) {
    const std::array<std::uint32_t, 2> arguments {argument, index};
    if (!Read(code, arguments, page)) return false;
    for (std::size_t at = 0; at < page.size(); at += 4) stream.push_back(wire::ReadLe32(page.data() + at));
    if (index == 0) {
      total = stream.front();
      if (total > wire::kVendorListMaxWords) {
        WriteLog(L"[ERROR] Vendor list %04X: the drive announces %u words, more than a list holds", code, total);
        return false;
      }
    }
    if (stream.size() >= std::size_t {total} + 1) break;
  }
  words.assign(stream.begin() + 1, stream.begin() + 1 + total);
  return true;
}

bool VarnexVendorExchange::ReadRecord(std::uint32_t code, std::size_t size, std::vector<std::uint8_t>& record) const {
  std::vector<std::uint8_t> pages((size + wire::kVendorPageSize - 1) / wire::kVendorPageSize * wire::kVendorPageSize);
  for (std::uint32_t index = 0; index * wire::kVendorPageSize < pages.size(); ++index) {
    const std::array<std::uint32_t, 2> arguments {0, index};
    if (!Read(code, arguments, std::span(pages).subspan(index * wire::kVendorPageSize, wire::kVendorPageSize))) {
      return false;
    }
  }
  pages.resize(size);
  record = std::move(pages);
  return true;
}

}  // namespace flox
