// The firmware image of a model-table row: a copy of the resource the row names, taken
// from the program's resources as the platform gives them.
#include "firmware/FirmwareImage.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/Platform.h"

namespace flox {
namespace {

// Resources of type "FWBinary" by identifier.
class TableResources final : public platform::IResources {
 public:
  std::span<const std::uint8_t> FindResource(int id, std::wstring_view type) const override {
    const auto it = images.find(id);
    if (type != L"FWBinary" || it == images.end()) return {};
    return it->second;
  }
  std::map<int, std::vector<std::uint8_t>> images;
};

SupportModelRow RowFor(std::int32_t resourceId, std::wstring type = L"FWBinary") {
  SupportModelRow row;
  row.ResourceId = resourceId;
  row.ResourceType = std::move(type);
  return row;
}

TEST(FirmwareImage, IsACopyOfTheResourceTheRowNamesWithItsLength) {
  TableResources resources;
  resources.images = {{134, {1, 2, 3}}, {136, {9, 8, 7, 6, 5}}, {140, {}}};
  const platform::ScopedServices installed({.resources = &resources});

  std::uint32_t length = 0;
  const std::unique_ptr<std::uint8_t[]> image = LoadFirmwareImage(RowFor(136), length);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(length, 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(image.get(), image.get() + length), resources.images[136]);
  EXPECT_NE(image.get(), resources.images[136].data());

  // A missing, empty or wrongly typed resource gives no image and leaves the length alone.
  for (const SupportModelRow& row : {RowFor(135), RowFor(140), RowFor(134, L"RCDATA")}) {
    SCOPED_TRACE(row.ResourceId);
    length = 77;
    EXPECT_EQ(LoadFirmwareImage(row, length), nullptr);
    EXPECT_EQ(length, 77u);
  }
}

TEST(FirmwareImage, TheBuiltInImagesHaveTheSizesOfTheTwoFormFactors) {
  std::uint32_t length = 0;
  EXPECT_NE(LoadFirmwareImage(RowFor(134, L"fwbinary"), length), nullptr);
  EXPECT_EQ(length, 2443264u);
  EXPECT_NE(LoadFirmwareImage(RowFor(136), length), nullptr);
  EXPECT_EQ(length, 1458688u);
}

}  // namespace
}  // namespace flox
