#include "app/TextColumns.h"

#include <gtest/gtest.h>

namespace flox {
namespace {

TEST(TextColumns, ColumnsAreAsWideAsTheirWidestCellAndTheLastIsNotPadded) {
  EXPECT_EQ(AlignedColumns({{L"No", L"Model"}, {L"12", L"A"}, {L"3", L"Varnex"}}),
            L"No  Model\n"
            L"--  ------\n"
            L"12  A\n"
            L"3   Varnex\n");
}

// A model or serial read from a drive or a history file may hold anything: a line break
// would forge a row, a carriage return or an escape would hide or repaint one.
TEST(TextColumns, ControlCharactersInACellAreShownNotObeyed) {
  const std::wstring table =
      AlignedColumns({{L"Model", L"Serial"}, {L"EVIL\x1b[2J\rX\nY", L"S\x7f\x85N"}, {L"QX211", L"SN1"}});
  EXPECT_EQ(table,
            L"Model                  Serial\n"
            L"---------------------  ----------\n"
            L"EVIL\\x1B[2J\\x0DX\\x0AY  S\\x7F\\x85N\n"
            L"QX211                  SN1\n");
}

}  // namespace
}  // namespace flox
