// Every record line the history writer makes is what docs/history.schema.json promises a
// reader, with every optional field there and with each left out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "SchemaCheck.h"
#include "app/ChangeHistory.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

TEST(HistorySchema, FullAndSparseRecordsConform) {
  ChangeRecord full;
  full.time = "2026-12-18T05:01:02+01:00";
  full.command = "update";
  full.wwn = "5000c500a1b2c3d4";
  full.targetRevision = "N1550X08";
  full.imageSha256 = std::string(64, '0');
  full.imageLength = 2443264;
  full.outcome = ChangeOutcome::Reverted;
  full.stage = "download";
  full.reason = "segment 3 was refused";
  full.powerCycles = 6;
  full.powerOnHours = 1200;
  full.healthBefore = HealthSnapshot {"Healthy Drive", {}};
  full.healthAfter = HealthSnapshot {"Need to Replace", {{5, 9, 10}}};
  full.changedAttributes = {{12, 5, 6}};
  const ChangeRecord sparse;

  const nlohmann::json schema = nlohmann::json::parse(std::ifstream(testing::SourcePath("docs/history.schema.json")));
  for (const ChangeRecord& record : {full, sparse}) {
    const nlohmann::json line = nlohmann::json::parse(ChangeRecordLine(record));
    EXPECT_EQ(testing::SchemaViolations(schema, line), std::vector<std::string> {}) << line.dump();
  }
}

}  // namespace
}  // namespace flox
