#pragma once
// A long text in a multi-line box, laid out for reading: its paragraphs (the application
// separates them with CR LF) set apart by an empty line, as a printed page sets them apart.
#include <string>
#include <string_view>

namespace flox::platform {

// text with an empty line between each two of its CR LF separated paragraphs, every line
// break written as lineBreak (the form the box wants: CR LF for a Win32 edit box, LF for
// most others). A paragraph that is already empty is kept as one empty line.
std::wstring SpacedParagraphs(std::wstring_view text, std::wstring_view lineBreak);

}  // namespace flox::platform
