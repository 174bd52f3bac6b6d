/*
 * Turns JSON text into a simulated machine and swaps its storage, WMI and concurrency into a copy
 * of the current platform services. Text that does not load is recorded as a test failure and
 * replaced by an empty machine. Separate helpers locate and read files of the source tree.
 */
#include "support/SimMachineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/TextCodec.h"

namespace flox::testing {

SimMachineFixture::SimMachineFixture(std::string_view json) {
  std::wstring error;
  machine_ = platform::sim::SimMachine::FromJsonText(json, error);
  if (!machine_) {
    ADD_FAILURE() << "the machine does not load: " << platform::WideToUtf8(error);
    machine_ = platform::sim::SimMachine::FromJsonText("{}", error);  // keeps the test running
  }
  platform::Services services = platform::Current();
  services.storage = &machine_->storage();
  services.wmi = &machine_->wmi();
  services.concurrency = &machine_->concurrency();
  services_ = std::make_unique<platform::ScopedServices>(services);
}

// services_ is declared after machine_, so it is destroyed first, while the objects it was given
// still exist.
SimMachineFixture::~SimMachineFixture() = default;

std::filesystem::path SourcePath(std::string_view relative) {
  // Set by ctest; a test binary started by hand finds the tree from this file's place.
  const char* root = std::getenv("FLOX_SOURCE_DIR");
  // An empty variable counts as unset. The three parent_path calls strip the file name, support
  // and tests.
  const std::filesystem::path base = root != nullptr && *root != '\0'
                                         ? std::filesystem::path(root)
                                         : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  return base / relative;
}

std::string ReadSourceFile(std::string_view relative) {
  std::ifstream in(SourcePath(relative), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace flox::testing
