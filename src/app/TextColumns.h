#pragma once
// Rows of texts laid out in columns for a terminal or a log: each column as wide as its
// widest text, two blanks between columns, the last column not padded.
#include <string>
#include <vector>

namespace flox {

// The lines (each ending in a newline) of the rows, the first row being the header, with a
// rule of dashes under it.
std::wstring AlignedColumns(const std::vector<std::vector<std::wstring>>& rows);

}  // namespace flox
