#pragma once
// The last line of defence of every program's main: a fault nobody expected (an exception
// from the standard library, a library the program links) ends the program with exit code
// 1, one line on the error stream and one in the log, never with an abort that leaves
// neither.
#include <functional>
#include <string_view>

namespace flox::machines {

// Runs body and returns its exit code, or 1 when it throws.
int GuardedMain(std::string_view programName, const std::function<int()>& body);

// Writes "PROGRAM: problem" as one line on the error stream.
void TellErrorStream(std::string_view programName, std::wstring_view problem);

}  // namespace flox::machines
