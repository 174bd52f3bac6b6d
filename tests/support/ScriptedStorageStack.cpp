/*
 * Plays a storage stack from a queue of expected calls. The Expect functions append entries, and
 * ExpectIoctl hands back a reference into the queue on which the test chains the input checks and
 * the answer. Open, Close, DeviceIoControl, Wait and CancelAndWait each take the front entry
 * through Next, compare their arguments with it and give the scripted answer. Mismatches are
 * recorded as non-fatal failures, so the code under test runs on after one and receives an error
 * or the scripted answer. Whatever is still queued at destruction is reported as never made.
 */
#include "support/ScriptedStorageStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/TextCodec.h"

namespace flox::testing {
namespace {

using platform::Access;
using platform::Handle;
using platform::IoResult;
using platform::WaitResult;

// Stops at the end of the bytes, so a count that reaches past it gives a shorter text. Two digits,
// a space and the terminator fill cell exactly.
std::string Hex(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t count) {
  std::string text;
  char cell[4];
  for (std::size_t i = from; i < bytes.size() && i < from + count; ++i) {
    std::snprintf(cell, sizeof(cell), "%02x ", bytes[i]);
    text += cell;
  }
  return text;
}

std::string AccessText(Access access) { return access == Access::ReadWrite ? "read-write" : "read-only"; }

std::string OpenText(std::wstring_view path, Access access, bool overlapped) {
  return "Open(" + platform::WideToUtf8(path) + ", " + AccessText(access) + (overlapped ? ", overlapped)" : ")");
}

std::string CodeText(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", code);
  return text;
}

}  // namespace

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::WithInput(Bytes bytes) {
  input_ = std::move(bytes);
  return *this;
}

// The range is half-open: offset 24 with length 8 covers bytes 24 to 31. It excuses differences
// from WithInput only; the predicates still see these bytes.
ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::IgnoringInput(std::size_t offset,
                                                                                std::size_t length) {
  ignored_.emplace_back(offset, length);
  return *this;
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::InputSatisfies(InputPredicate predicate,
                                                                                 std::string what) {
  predicates_.emplace_back(std::move(predicate), std::move(what));
  return *this;
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::WithSizes(std::uint32_t inSize,
                                                                            std::uint32_t outSize) {
  sizes_ = std::make_pair(inSize, outSize);
  return *this;
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::WithOverlapped() {
  overlapped_ = true;
  return *this;
}

// Writes are applied in the order they were added, so a later one wins where two overlap, and all
// of them come before the actions.
ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::Writes(std::size_t offset, Bytes bytes) {
  writes_.emplace_back(offset, std::move(bytes));
  return *this;
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::Does(IoctlAction action) {
  actions_.push_back(std::move(action));
  return *this;
}

// Clearing the pending request lets the last of Succeeds, Fails and AnswersPending decide the
// answer, with nothing left over from an earlier one.
ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::Succeeds(std::uint32_t bytesReturned) {
  answer_ = {true, bytesReturned, platform::win32::kSuccess};
  pendingRequest_.reset();
  return *this;
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::Fails(std::uint32_t lastError) {
  answer_ = {false, 0, lastError};
  pendingRequest_.reset();
  return *this;
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::IoctlCall::AnswersPending(std::uint64_t request) {
  answer_ = {false, 0, platform::win32::kIoPending};
  pendingRequest_ = request;
  return *this;
}

ScriptedStorageStack::~ScriptedStorageStack() {
  for (const Call& call : script_) ADD_FAILURE() << "scripted call never made: " << Describe(call);
}

void ScriptedStorageStack::ExpectOpen(std::wstring path, Access access, bool overlapped, Handle answer) {
  Call call;
  call.kind = Kind::Open;
  call.path = std::move(path);
  call.access = access;
  call.overlapped = overlapped;
  call.handle = answer;
  script_.push_back(std::move(call));
}

// The invalid handle as the answer is what makes Open publish lastError, so the error is added to
// the entry that ExpectOpen has just queued.
void ScriptedStorageStack::ExpectOpenFails(std::wstring path, Access access, bool overlapped, std::uint32_t lastError) {
  ExpectOpen(std::move(path), access, overlapped, platform::kInvalidHandle);
  script_.back().lastError = lastError;
}

void ScriptedStorageStack::ExpectClose(Handle handle) {
  Call call;
  call.kind = Kind::Close;
  call.handle = handle;
  script_.push_back(std::move(call));
}

ScriptedStorageStack::IoctlCall& ScriptedStorageStack::ExpectIoctl(Handle handle, std::uint32_t controlCode) {
  Call call;
  call.kind = Kind::Ioctl;
  call.ioctl.handle_ = handle;
  call.ioctl.controlCode_ = controlCode;
  script_.push_back(std::move(call));
  // A deque keeps references to its elements valid when more are pushed at the back, so the test
  // may hold this one while it scripts further calls. It ends when the call is played and its
  // entry popped.
  return script_.back().ioctl;
}

// bytesReturned counts only for a Signalled result and lastError only for a Failed one; in the
// other cases Wait reports 0 and kSuccess instead.
void ScriptedStorageStack::ExpectWait(Handle handle, std::uint32_t milliseconds, WaitResult result,
                                      std::uint32_t bytesReturned, std::uint32_t lastError) {
  Call call;
  call.kind = Kind::Wait;
  call.handle = handle;
  call.milliseconds = milliseconds;
  call.waitResult = result;
  call.bytesReturned = bytesReturned;
  call.lastError = lastError;
  script_.push_back(std::move(call));
}

void ScriptedStorageStack::ExpectCancelAndWait(Handle handle) {
  Call call;
  call.kind = Kind::Cancel;
  call.handle = handle;
  script_.push_back(std::move(call));
}

// For an Open the text holds every argument, which lets Open check a call by comparing texts. For
// the other kinds it leaves out part of what is checked, such as the sizes and input of an I/O
// control.
std::string ScriptedStorageStack::Describe(const Call& call) {
  switch (call.kind) {
    case Kind::Open: return OpenText(call.path, call.access, call.overlapped);
    case Kind::Close: return "Close(" + std::to_string(call.handle) + ")";
    case Kind::Ioctl:
      return "DeviceIoControl(" + std::to_string(call.ioctl.handle_) + ", " + CodeText(call.ioctl.controlCode_) + ")";
    case Kind::Wait: return "Wait(" + std::to_string(call.handle) + ", " + std::to_string(call.milliseconds) + " ms)";
    case Kind::Cancel: return "CancelAndWait(" + std::to_string(call.handle) + ")";
  }
  return "?";
}

const ScriptedStorageStack::Call* ScriptedStorageStack::Next(Kind kind, const std::string& actual) {
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected call after the script ended: " << actual;
    return nullptr;
  }
  // A call of another kind leaves the entry in the queue. If the script has Wait next and an extra
  // Close comes, the Close fails and the Wait that follows still finds its entry.
  if (script_.front().kind != kind) {
    ADD_FAILURE() << "expected " << Describe(script_.front()) << " but got " << actual;
    return nullptr;
  }
  // The entry moves to current_ before it is popped, so the returned pointer stays good after the
  // queue lets go of it. The next successful Next overwrites it, so callers must not keep the
  // pointer across calls.
  current_ = std::move(script_.front());
  script_.pop_front();
  return &current_;
}

Handle ScriptedStorageStack::Open(std::wstring_view devicePath, Access access, bool overlapped) {
  const std::string actual = OpenText(devicePath, access, overlapped);
  const Call* call = Next(Kind::Open, actual);
  if (call == nullptr) {
    lastOpenError_ = platform::win32::kFileNotFound;
    return platform::kInvalidHandle;
  }
  EXPECT_EQ(Describe(*call), actual);
  // Only a failed open changes the value LastError returns; after a successful one the error of an
  // earlier failure is still there.
  if (call->handle == platform::kInvalidHandle) lastOpenError_ = call->lastError;
  return call->handle;
}

void ScriptedStorageStack::Close(Handle handle) {
  const Call* call = Next(Kind::Close, "Close(" + std::to_string(handle) + ")");
  if (call != nullptr) {
    EXPECT_EQ(call->handle, handle) << "closed another handle";
  }
}

// Bytes are compared only if WithInput was given, while the predicates run in any case. They get
// the whole input, even when its size or bytes have already failed.
void ScriptedStorageStack::CheckInput(const IoctlCall& expected, std::span<const std::uint8_t> input) {
  if (expected.input_) {
    const Bytes& want = *expected.input_;
    if (want.size() != input.size()) {
      ADD_FAILURE() << "input has " << input.size() << " bytes, expected " << want.size();
    }
    auto ignored = [&](std::size_t at) {
      return std::any_of(expected.ignored_.begin(), expected.ignored_.end(),
                         [at](const auto& range) { return at >= range.first && at < range.first + range.second; });
    };
    // With unequal sizes the common part is still compared, so a failure shows the first differing
    // byte as well as the two lengths.
    const std::size_t common = std::min(want.size(), input.size());
    for (std::size_t at = 0; at < common; ++at) {
      if (want[at] == input[at] || ignored(at)) continue;
      // The dump starts up to 8 bytes before the difference, so that the place can be recognised:
      // a difference at byte 20 prints bytes 12 to 35, one at byte 5 starts from 0.
      const std::size_t from = at < 8 ? 0 : at - 8;
      ADD_FAILURE() << "input differs first at byte " << at << "\n  expected from " << from << ": "
                    << Hex(want, from, 24) << "\n  actual   from " << from << ": " << Hex(input, from, 24);
      break;
    }
  }
  for (const auto& [predicate, what] : expected.predicates_) {
    EXPECT_TRUE(predicate(input)) << "input does not satisfy: " << what;
  }
}

IoResult ScriptedStorageStack::DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer,
                                               std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                               platform::Overlapped* overlapped) {
  // A null buffer becomes an empty span whatever size came with it, so the checks see no input
  // bytes and a scripted write of some bytes is reported as not fitting instead of being copied to
  // null.
  const std::span<std::uint8_t> in(static_cast<std::uint8_t*>(inBuffer), inBuffer != nullptr ? inSize : 0);
  const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(outBuffer), outBuffer != nullptr ? outSize : 0);

  const Call* call =
      Next(Kind::Ioctl, "DeviceIoControl(" + std::to_string(handle) + ", " + CodeText(controlCode) + ")");
  if (call == nullptr) return {false, 0, platform::win32::kInvalidFunction};
  const IoctlCall& expected = call->ioctl;

  EXPECT_EQ(expected.handle_, handle) << "I/O control on another handle";
  EXPECT_EQ(CodeText(expected.controlCode_), CodeText(controlCode)) << "another control code";
  if (expected.sizes_) {
    EXPECT_EQ(expected.sizes_->first, inSize) << "input size";
    EXPECT_EQ(expected.sizes_->second, outSize) << "output size";
  }
  EXPECT_EQ(expected.overlapped_, overlapped != nullptr)
      << (expected.overlapped_ ? "expected an overlapped call" : "expected a synchronous call");
  CheckInput(expected, in);

  // A write that does not fit is dropped whole and the others still go in. With 48 output bytes,
  // one byte at 46 fits, but four bytes there would end at 50.
  for (const auto& [offset, bytes] : expected.writes_) {
    if (offset + bytes.size() > out.size()) {
      ADD_FAILURE() << "scripted output at " << offset << " does not fit an output of " << out.size() << " bytes";
      continue;
    }
    std::memcpy(out.data() + offset, bytes.data(), bytes.size());
  }
  // Actions see the scripted bytes already in place and may change them. They must not call this
  // stack again, because expected refers to current_, which the next scripted call replaces.
  for (const IoctlAction& action : expected.actions_) action(in, out);

  // Without an overlapped record there is nothing to mark, yet the scripted answer is returned all
  // the same.
  if (expected.pendingRequest_ && overlapped != nullptr) {
    overlapped->request = *expected.pendingRequest_;
    overlapped->pending = true;
  }
  return expected.answer_;
}

WaitResult ScriptedStorageStack::Wait(Handle handle, platform::Overlapped& overlapped, std::uint32_t milliseconds,
                                      std::uint32_t& bytesReturned, std::uint32_t& lastError) {
  const Call* call = Next(Kind::Wait, "Wait(" + std::to_string(handle) + ", " + std::to_string(milliseconds) + " ms)");
  if (call == nullptr) {
    // With no scripted answer the wait fails and the record keeps its pending mark.
    bytesReturned = 0;
    lastError = platform::win32::kInvalidHandle;
    return WaitResult::Failed;
  }
  EXPECT_EQ(call->handle, handle) << "waited on another handle";
  EXPECT_EQ(call->milliseconds, milliseconds) << "wait time";
  EXPECT_TRUE(overlapped.pending) << "waited for a request that is not pending";
  bytesReturned = call->waitResult == WaitResult::Signalled ? call->bytesReturned : 0;
  lastError = call->waitResult == WaitResult::Failed ? call->lastError : platform::win32::kSuccess;
  // A request that timed out stays pending, so the caller can wait again or cancel it; a signalled
  // or failed wait ends it, and another Wait on it would fail the pending check above.
  if (call->waitResult != WaitResult::TimedOut) overlapped.pending = false;
  return call->waitResult;
}

void ScriptedStorageStack::CancelAndWait(Handle handle, platform::Overlapped& overlapped) {
  const Call* call = Next(Kind::Cancel, "CancelAndWait(" + std::to_string(handle) + ")");
  if (call != nullptr) {
    EXPECT_EQ(call->handle, handle) << "cancelled on another handle";
  }
  // The request counts as finished even when the call did not match the script, so the caller does
  // not go on with a pending record.
  overlapped.pending = false;
}

}  // namespace flox::testing
