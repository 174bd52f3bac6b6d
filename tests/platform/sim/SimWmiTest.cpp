// WMI of the simulated machine: the Win32_DiskDrive query discovery runs, and the
// queries it refuses.
#include <gtest/gtest.h>

#include <string>

#include "log/Format.h"
#include "platform/TextCodec.h"
#include "platform/sim/SimWmi.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::WmiObject;

// Only drives 0 and 21 can be found: drive 1 has no SCSI address, and drive 2 has one but is not
// present.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "scsi": {"port": 1, "bus": 2}},
    {"number": 1},
    {"number": 2, "present": false, "scsi": {"port": 0, "bus": 0}},
    {"number": 21, "scsi": {"port": 3, "bus": 0}}
  ]
})";

// The query text exactly as discovery formats it.
std::wstring DiskDriveQuery(int number) {
  // Backslashes are escaped twice, once for C++ and once for WQL. The query text holds four, a dot
  // and two, which WQL reads as \\.\PHYSICALDRIVE0.
  return L"SELECT * FROM Win32_DiskDrive WHERE DeviceID=\"" + FormatText(L"\\\\\\\\.\\\\PHYSICALDRIVE%d", number) +
         L"\"";
}

class Wmi : public ::testing::Test {
 protected:
  // The result vector is shared by all queries of a test, so the size checks also show that a
  // query replaces earlier results instead of adding to them. A return of 0 means success.
  std::int32_t Query(std::wstring_view wql, std::wstring_view nameSpace = L"ROOT\\CIMV2") {
    return fixture_.wmi().ExecQuery(nameSpace, wql, objects_);
  }
  SimMachineFixture fixture_ {kMachine};
  std::vector<WmiObject> objects_;
};

TEST_F(Wmi, ADriveWithAScsiAddressIsReturnedWithItsPortAndBus) {
  ASSERT_EQ(DiskDriveQuery(0), L"SELECT * FROM Win32_DiskDrive WHERE DeviceID=\"\\\\\\\\.\\\\PHYSICALDRIVE0\"");
  ASSERT_EQ(Query(DiskDriveQuery(0)), 0);
  ASSERT_EQ(objects_.size(), 1u);
  // Port and bus differ and neither is zero, so swapped or unset values would be noticed.
  EXPECT_EQ(objects_[0].properties.at(L"SCSIPort"), 1);
  EXPECT_EQ(objects_[0].properties.at(L"SCSIBus"), 2);

  ASSERT_EQ(Query(DiskDriveQuery(21)), 0);
  EXPECT_EQ(objects_.size(), 1u) << "WMI knows drives above 19 as well";
}

TEST_F(Wmi, DrivesWmiDoesNotListGiveNoObject) {
  // Three different reasons lead to the same answer: no address, not present, and not configured.
  // The query succeeds and simply finds nothing.
  for (const int number : {1, 2, 5}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Query(DiskDriveQuery(number)), 0);
    EXPECT_TRUE(objects_.empty());
  }
  EXPECT_EQ(Query(L"SELECT * FROM Win32_DiskDrive WHERE DeviceID=\"\\\\\\\\.\\\\PHYSICALDRIVE00\""), 0);
  EXPECT_TRUE(objects_.empty()) << "WMI compares the text, so 00 is not 0";
}

TEST_F(Wmi, QueriesItDoesNotKnowAreRefused) {
  const std::wstring good = DiskDriveQuery(0);
  EXPECT_EQ(Query(good, L"ROOT\\DEFAULT"), platform::sim::kWbemInvalidNamespace);
  // The refused texts are another class, a valid query with a condition appended, and a literal
  // whose closing quote follows a backslash, which escapes the quote and leaves the string open.
  for (const std::wstring& wql :
       {std::wstring(L"SELECT * FROM Win32_LogicalDisk"), good + L" OR DeviceID<>\"\"",
        std::wstring(L"SELECT * FROM Win32_DiskDrive WHERE DeviceID=\"\\\\.\\PHYSICALDRIVE0\\\"")}) {
    SCOPED_TRACE(platform::WideToUtf8(wql));
    EXPECT_EQ(Query(wql), platform::sim::kWbemInvalidQuery);
    EXPECT_TRUE(objects_.empty());
  }
}

// Drive 0 has an address here, so the same query would find it on a working machine; the failure
// can only come from the "fails" setting.
TEST(WmiFault, AMachineWhoseWmiFailsFailsEveryQuery) {
  SimMachineFixture fixture(R"({"drives": [{"number": 0, "scsi": {"port": 0, "bus": 0}}], "wmi": {"fails": true}})");
  std::vector<WmiObject> objects;
  EXPECT_NE(fixture.wmi().ExecQuery(L"ROOT\\CIMV2", DiskDriveQuery(0), objects), 0);
  EXPECT_TRUE(objects.empty());
}

}  // namespace
}  // namespace flox::testing
