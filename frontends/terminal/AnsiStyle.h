#pragma once
// Colours of list cells as ANSI terminal sequences.
#include <string>
#include <string_view>

#include "platform/DialogToolkit.h"

namespace flox::terminal {

enum class ColourMode { None, Palette256, TrueColour };

// The index of the xterm 256-colour palette (cube or grey ramp) nearest to the colour.
int NearestPaletteIndex(const platform::Colour& colour);

// The sequence that gives text the style's colours; empty when it sets none (or mode is
// None).
std::string StyleSequence(const platform::CellStyle& style, ColourMode mode);

inline constexpr std::string_view kResetSequence = "\x1b[0m";
inline constexpr std::string_view kBoldSequence = "\x1b[1m";

}  // namespace flox::terminal
