// What a maker SATA drive sends for its service diagnostics, through the exports that read
// it: the NAND parameters, erase counts, defect list, both error logs and the vendor SMART
// record all come from the input (as 32-bit words, or as bytes for the record; missing
// bytes are zero). Every export ends, writes a report that starts with its header, and the
// erase-count report has its three groups whatever the parameters claim.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../FuzzCheck.h"
#include "diagnostics/VarnexDiagnostics.h"
#include "platform/TextCodec.h"

namespace {

class ScriptedDrive : public flox::CDiskSataVarnexQX301 {
 public:
  ScriptedDrive(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}

  std::int32_t GetNandParam(std::vector<std::uint32_t>& parameters) override {
    parameters = Words(0, 73);
    return 1;
  }
  std::int32_t GetPECount(std::vector<std::uint32_t>& counts) override { return List(counts); }
  std::int32_t GetDefectList(std::int32_t, std::vector<std::uint32_t>& entries) override { return List(entries); }
  std::int32_t GetPEErrorLog(std::vector<std::uint32_t>& dwords) override { return List(dwords); }
  std::int32_t GetReadErrorLog(std::vector<std::uint32_t>& dwords) override {
    dwords = Words(7, bytes_.size() / 4);
    return 1;
  }
  std::int32_t GetVarnexSMARTLog(std::vector<std::uint8_t>& record) override {
    record.assign(3908, 0);
    std::copy_n(bytes_.begin(), std::min(bytes_.size(), record.size()), record.begin());
    return 1;
  }

 private:
  std::uint32_t Word(std::size_t index) const {
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      const std::size_t at = 4 * index + b;
      if (at < bytes_.size()) word |= static_cast<std::uint32_t>(bytes_[at]) << (8 * b);
    }
    return word;
  }
  std::vector<std::uint32_t> Words(std::size_t first, std::size_t count) const {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < count; ++i) words.push_back(Word(first + i));
    return words;
  }
  // A list as long as the input has words.
  std::int32_t List(std::vector<std::uint32_t>& words) const {
    words = Words(0, bytes_.size() / 4);
    return 1;
  }
  std::vector<std::uint8_t> bytes_;
};

std::string ReadBack(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedDrive drive(data, size);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("flox-vendor-pages-" + std::to_string(::getpid()) + ".csv");
  const std::wstring path = flox::platform::Utf8ToWide(file.string());
  namespace d = flox::diagnostics;

  std::int32_t count = -1;
  FUZZ_CHECK(d::GetSTDFALog_DefectList(drive, 0, path, count) == 1);
  FUZZ_CHECK(count == static_cast<std::int32_t>(size / 4));
  FUZZ_CHECK(ReadBack(file).starts_with("No,Channel,Die,Block\r\n"));

  FUZZ_CHECK(d::GetSTDFALog_ErrLogs(drive, path) == 1);
  FUZZ_CHECK(ReadBack(file).starts_with("No,Error Type,Channel,Die,Block,Page,STATUS,ISRType\r\n"));

  FUZZ_CHECK(d::GetSTDFALog_PECount(drive, path) == 1);
  const std::string groups = ReadBack(file);
  FUZZ_CHECK(groups.starts_with("GroupName,MIN,MAX,AVG\r\nSystem,"));
  FUZZ_CHECK(groups.find("\r\nBuffer,") != std::string::npos && groups.find("\r\nUser,") != std::string::npos);

  FUZZ_CHECK(d::GetSTDFALog_SMART_EXTENSION(drive, path) == 1);
  FUZZ_CHECK(ReadBack(file).starts_with("name,value\r\ncritical_warning,"));
  FUZZ_CHECK(d::GetSTDFALog_SMART_EXTENSION_BIN(drive, path) == 1);
  FUZZ_CHECK(ReadBack(file).size() == 3908);
  std::filesystem::remove(file);
  return 0;
}
