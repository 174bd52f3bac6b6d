#pragma once
// How a text that a drive sends becomes one field of an export. The drive decides the
// bytes, never the shape of the file: the field is quoted the CSV way (a double quote
// inside is doubled); CR, LF and every other control byte (0x00-0x1F, 0x7F) become a blank,
// since the exports are read line by line; and a text that begins with '=', '+', '-' or '@'
// gets a ' in front of it inside the quotes, so that a spreadsheet opening the file takes it
// as text rather than as a formula.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace flox::diagnostics {

// A double quote, the first count bytes of the text under the rule above, a double quote.
std::string QuoteLeft(std::string_view text, std::size_t count = std::string_view::npos);

// Why QuoteLeft(text) would not read back as the text itself through UnquoteField: a
// control byte (it became a blank), or a leading ' before '=', '+', '-' or '@' (it would
// pass for the guard). Empty when it reads back whole.
std::string QuotingLoss(std::string_view text);

// The text of a field that QuoteLeft wrote: the quotes taken off, doubled quotes made
// single, the formula guard dropped. Nothing when the field is not one whole quoted field
// (a quote left open, a lone quote inside, anything after the closing quote); problem then
// says which.
std::optional<std::string> UnquoteField(std::string_view field, std::string& problem);

}  // namespace flox::diagnostics
