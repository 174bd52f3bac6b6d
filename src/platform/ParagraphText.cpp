#include "platform/ParagraphText.h"

namespace flox::platform {

std::wstring SpacedParagraphs(std::wstring_view text, std::wstring_view lineBreak) {
  constexpr std::wstring_view kParagraphBreak = L"\r\n";
  std::wstring spaced;
  std::size_t start = 0;
  bool previousEmpty = true;  // no empty line before the first paragraph
  while (true) {
    const std::size_t end = text.find(kParagraphBreak, start);
    const std::wstring_view paragraph =
        text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
    if (start > 0) {
      spaced += lineBreak;
      // An empty paragraph already is the empty line between its neighbours.
      if (!previousEmpty && !paragraph.empty()) spaced += lineBreak;
    }
    spaced += paragraph;
    previousEmpty = paragraph.empty();
    if (end == std::wstring_view::npos) return spaced;
    start = end + kParagraphBreak.size();
  }
}

}  // namespace flox::platform
