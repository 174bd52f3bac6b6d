// The firmware images are the program's own resources, found by number and type name.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Resources.h"
#include "platform/sim/StandInFirmware.h"

namespace flox::platform {
namespace {

TEST(WindowsResources, AnImageIsFoundByNumberAndTypeInAnyLetterCase) {
  for (const wchar_t* type : {L"FWBinary", L"fwbinary", L"FWBINARY"}) {
    const auto image = BuiltInResources().FindResource(134, type);
    ASSERT_EQ(image.size(), 2443264u);
    EXPECT_EQ(std::memcmp(image.data(), sim::kStandInMagic, sizeof sim::kStandInMagic), 0);
  }
  EXPECT_TRUE(BuiltInResources().FindResource(136, L"FWBinary").empty());
  EXPECT_TRUE(BuiltInResources().FindResource(134, L"RCDATA").empty());
}

}  // namespace
}  // namespace flox::platform
