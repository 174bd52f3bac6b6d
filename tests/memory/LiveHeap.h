#pragma once
// Counts the bytes a program holds through operator new, for the programs that measure how
// much memory a run needs. Only a program that compiles LiveHeap.cpp counts: it replaces
// the global operator new and delete of that program alone.
#include <cstdint>

namespace flox::testing {

// Bytes allocated through operator new and not yet released.
std::int64_t LiveHeapBytes();
// The most LiveHeapBytes has been since the last ResetHeapPeak (or the program's start).
std::int64_t PeakHeapBytes();
// Starts a new peak from what is live now.
void ResetHeapPeak();

}  // namespace flox::testing
