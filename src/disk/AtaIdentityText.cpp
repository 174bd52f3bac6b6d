/*
 * Pads or cuts first, then swaps pairs: "ABC" at length 4 becomes "BA C".
 */
#include "disk/AtaIdentityText.h"

#include <utility>

namespace flox {

std::string AtaIdentityText(std::string text, std::size_t length) {
  text.resize(length, ' ');
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  return text;
}

}  // namespace flox
