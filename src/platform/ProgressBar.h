#pragma once
// A progress bar of the dialog toolkit, as the firmware download drives it: a 16-bit
// range, a position, and a synchronous repaint (the run does not pump messages, so the
// bar is brought up to date explicitly after every step).
#include <cstdint>

namespace flox::platform {

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetRange(std::uint16_t lower, std::uint16_t upper) = 0;
  virtual void SetPos(std::int32_t position) = 0;
  virtual void RepaintNow() = 0;
};

}  // namespace flox::platform
