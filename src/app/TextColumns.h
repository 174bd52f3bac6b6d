#pragma once
// Rows of texts laid out in columns for a terminal or a log: each column as wide as its
// widest text, two blanks between columns, the last column not padded. Cells hold what
// drives and history files say, so a control character in one is shown as \xNN: a line
// break, a carriage return or a terminal escape could otherwise forge or hide rows.
#include <string>
#include <vector>

namespace flox {

// The lines (each ending in a newline) of the rows, the first row being the header, with a
// rule of dashes under it.
std::wstring AlignedColumns(const std::vector<std::vector<std::wstring>>& rows);

}  // namespace flox
