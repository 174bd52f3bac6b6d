/*
 * Maps a SMART attribute id to a display name through two constant tables. The lookup tries the
 * rows of the given customer first, then the general rows, and ends in a fixed placeholder text. A
 * customer therefore needs rows only where its meaning differs from the general one or where the
 * general table has no entry.
 */
#include "health/SmartAttributeNames.h"

#include <array>

namespace flox {
namespace {

// The key is the pair of code and id, so one id may appear under several customers: 181 is
// "Program Fail Count" for customer 1 and "Non-4K Aligned Access Count" for customer 2.
struct CustomerAttributeName {
  std::int32_t customerCode;
  std::uint8_t id;
  const wchar_t* name;
};

struct AttributeName {
  std::uint8_t id;
  const wchar_t* name;
};

// Customer codes as in the disk's customer-code table: 1 NORDA, 2 KESTO, 3 OSTRA, 9 QUELM.
constexpr std::array kCustomerNames = {
    CustomerAttributeName {1, 181, L"Program Fail Count"},
    CustomerAttributeName {1, 182, L"Erase Fail Count"},
    CustomerAttributeName {2, 173, L"Wear Leveling Count"},
    CustomerAttributeName {2, 176, L"Unused Reserved Block Count (SSD total)"},
    CustomerAttributeName {2, 180, L"Erase Fail Count (Worst Case Component)"},
    CustomerAttributeName {2, 181, L"Non-4K Aligned Access Count"},
    CustomerAttributeName {2, 183, L"SATA Interface Downshift Count"},
    CustomerAttributeName {2, 201, L"Percentage Of Rated Lifetime Used (Up from 1 to 100)"},
    CustomerAttributeName {2, 243, L"NAND Written"},
    CustomerAttributeName {3, 173, L"Wear Leveling Count"},
    CustomerAttributeName {3, 180, L"Normalized Reserved Block Remaining"},
    CustomerAttributeName {3, 236, L"Cache Buffer Normalized Media Wearout"},
    CustomerAttributeName {3, 249, L"NAND Written"},
    CustomerAttributeName {9, 13, L"Soft ECC Correction Rate"},
    CustomerAttributeName {9, 192, L"Unexpected Power Loss Count"},
};

// Ids are unique here and happen to ascend, but the lookup is a linear scan and does not rely on
// the order. Names are not unique: 171 and 175 are both "Program Fail Count", so a name cannot
// serve as a key back to an id.
constexpr std::array kGeneralNames = {
    AttributeName {1, L"Raw Read Error Rate"},
    AttributeName {5, L"Retired Block Count"},
    AttributeName {9, L"Power On Hours"},
    AttributeName {12, L"Power Cycle Count"},
    AttributeName {100, L"Total Erase Count"},
    AttributeName {168, L"Minimum Erase Count"},
    AttributeName {169, L"Maximum Erase Count"},
    AttributeName {171, L"Program Fail Count"},
    AttributeName {172, L"Erase Fail Count"},
    AttributeName {175, L"Program Fail Count"},
    AttributeName {176, L"Erase Fail Count (Worst Case Component)"},
    AttributeName {177, L"Wear Leveling Count"},
    AttributeName {178, L"Used Reserved Block Count (Worst Case Component)"},
    AttributeName {179, L"Used Reserved Block Count (SSD total)"},
    AttributeName {180, L"Unused Reserved Block Count (SSD total)"},
    AttributeName {184, L"End-to-End Error Detection Count"},
    AttributeName {187, L"Reported Uncorrectable Errors"},
    AttributeName {188, L"Command Timeout Count"},
    AttributeName {194, L"Temperature"},
    AttributeName {195, L"On-the-fly ECC Uncorrectable Error Rate"},
    AttributeName {196, L"Reallocation Event Count"},
    AttributeName {198, L"Offline Scan Uncorrectable Sector Count"},
    AttributeName {199, L"CRC Error Count"},
    AttributeName {204, L"Soft ECC Correction Rate"},
    AttributeName {212, L"Phy Error Count"},
    AttributeName {233, L"Normalized Media Wear-out"},
    AttributeName {234, L"NAND Written"},
    AttributeName {241, L"Lifetime writes from the host"},
    AttributeName {242, L"Lifetime reads from the host"},
};

}  // namespace

// An unlisted customer code is no error; it simply matches no customer row. For id 180, customer 3
// gets "Normalized Reserved Block Remaining" and code 0 gets the general "Unused Reserved Block
// Count (SSD total)".
std::wstring GetSmartAttributeName(std::uint8_t id, std::int32_t customerCode) {
  for (const CustomerAttributeName& row : kCustomerNames) {
    // This scan has to come before the general one: customer 2 exchanges the general meanings of
    // 176 and 180, and the general table would answer both ids first.
    if (row.customerCode == customerCode && row.id == id) return row.name;
  }
  for (const AttributeName& row : kGeneralNames) {
    if (row.id == id) return row.name;
  }
  // Reached for an id in neither table, and also for one that only other customers define, such as
  // 181 with customer code 3.
  return L"Unknown_Attribute";
}

}  // namespace flox
