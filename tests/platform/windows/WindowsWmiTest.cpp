// WMI through COM: a query in a namespace that exists answers S_OK, one that does not
// answers the failure and no objects; COM is left as it was found.
#include "platform/windows/WindowsWmi.h"

#include <gtest/gtest.h>

#include "platform/windows/Win32.h"

#include <objbase.h>

namespace flox::platform::windows {
namespace {

TEST(WindowsWmi, TheDiskDrivesOfTheSystemNamespaceAreListedWithTheirIntegerProperties) {
  WindowsWmi wmi;
  std::vector<WmiObject> objects;
  ASSERT_EQ(wmi.ExecQuery(L"ROOT\\CIMV2", L"SELECT * FROM Win32_DiskDrive", objects), 0);
  for (const WmiObject& object : objects) EXPECT_TRUE(object.properties.contains(L"Index"));
}

TEST(WindowsWmi, AMissingNamespaceFailsWithoutObjectsAndLeavesComAsItWas) {
  WindowsWmi wmi;
  std::vector<WmiObject> objects {WmiObject {}};
  EXPECT_NE(wmi.ExecQuery(L"ROOT\\NO_SUCH_NAMESPACE", L"SELECT * FROM Win32_DiskDrive", objects), 0);
  EXPECT_TRUE(objects.empty());
  // Every query released COM again: this thread can still choose its apartment.
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  EXPECT_EQ(result, S_OK);
  if (SUCCEEDED(result)) ::CoUninitialize();
}

}  // namespace
}  // namespace flox::platform::windows
