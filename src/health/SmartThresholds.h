#pragma once
// Attributes that have fallen to their own failure threshold. The drive sets a threshold
// for the attributes that predict its failure; a normalised value at or below it is what
// disk tools elsewhere report as a failing drive. The health verdict does not weigh
// thresholds, so this is told beside it.
#include <cstdint>
#include <string>
#include <vector>

#include "health/SmartInfo.h"

namespace flox {

struct SmartThresholdCrossing {
  std::uint8_t id = 0;
  std::wstring name;  // as GetSmartAttributeName gives it for the drive's customer
  std::uint8_t current = 0;
  std::uint8_t threshold = 0;
};

// Every used position whose current value is at or below the threshold the threshold page
// gives for the same attribute id, in position order; a threshold of 0, or none, means the
// attribute has none and never counts.
std::vector<SmartThresholdCrossing> SmartThresholdCrossings(const CSataSMARTInfo& smart, std::int32_t customerCode);

// "5 Retired Block Count (3 <= 10), ..." for a log line.
std::wstring SmartThresholdCrossingsText(const std::vector<SmartThresholdCrossing>& crossings);

}  // namespace flox
