/*
 * Turns a cell's text and background colours into one ANSI sequence, with the 24-bit values or
 * with the nearest entry of the 256-colour palette. StyleSequence joins the two sets of
 * parameters, and ColourParameters asks NearestPaletteIndex only in palette mode. Nothing here
 * keeps state, and the sequence does not undo itself: whoever writes it has to write a reset after
 * the text.
 */
#include "terminal/AnsiStyle.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace flox::terminal {
namespace {

// The six levels of each channel of the palette's 6 x 6 x 6 cube (indexes 16 .. 231).
constexpr std::array<int, 6> kCubeLevels {0, 95, 135, 175, 215, 255};

// The strict comparison keeps the lower step on a tie: 115 lies 20 from both 95 and 135 and gives
// step 1.
int NearestCubeStep(int value) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    if (std::abs(kCubeLevels[step] - value) < std::abs(kCubeLevels[best] - value)) best = step;
  }
  return best;
}

int Distance(const platform::Colour& colour, int red, int green, int blue) {
  const int r = colour.red - red;
  const int g = colour.green - green;
  const int b = colour.blue - blue;
  return r * r + g * g + b * b;
}

std::string ColourParameters(const platform::Colour& colour, ColourMode mode, bool background) {
  const std::string prefix = background ? "48;" : "38;";
  if (mode == ColourMode::TrueColour) {
    return prefix + "2;" + std::to_string(colour.red) + ';' + std::to_string(colour.green) + ';' +
           std::to_string(colour.blue);
  }
  return prefix + "5;" + std::to_string(NearestPaletteIndex(colour));
}

}  // namespace

int NearestPaletteIndex(const platform::Colour& colour) {
  const int r = NearestCubeStep(colour.red);
  const int g = NearestCubeStep(colour.green);
  const int b = NearestCubeStep(colour.blue);
  const int cubeIndex = 16 + 36 * r + 6 * g + b;
  const int cubeDistance = Distance(colour, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);

  // The grey ramp (indexes 232 .. 255) runs from 8 to 238 in steps of 10.
  const int average = (colour.red + colour.green + colour.blue) / 3;
  // Adding 5 rounds to the nearest step: an average of 130 gives 127 / 10 = 12 and so grey 128.
  // The clamp holds averages near white at step 23.
  const int step = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * step;
  const int greyDistance = Distance(colour, grey, grey, grey);
  // A tie goes to the cube.
  return greyDistance < cubeDistance ? 232 + step : cubeIndex;
}

std::string StyleSequence(const platform::CellStyle& style, ColourMode mode) {
  if (mode == ColourMode::None || (!style.text && !style.background)) return {};
  std::string parameters;
  if (style.text) parameters = ColourParameters(*style.text, mode, false);
  if (style.background) {
    if (!parameters.empty()) parameters += ';';
    parameters += ColourParameters(*style.background, mode, true);
  }
  return "\x1b[" + parameters + 'm';
}

}  // namespace flox::terminal
