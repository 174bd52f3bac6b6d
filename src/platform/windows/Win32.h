#pragma once
// The Windows headers as this folder and the Win32 front end include them: without the
// rarely used parts, without min/max macros, and without the A/W macros whose names are
// also names of the program's own operations (FindResource, ReplaceFile).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef FindResource
#undef ReplaceFile

#include <string>
#include <string_view>

namespace flox::platform::windows {

// A path or other text for a W function: NUL-terminated.
inline std::wstring Terminated(std::wstring_view text) { return std::wstring(text); }

// Closes a kernel handle when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace flox::platform::windows
