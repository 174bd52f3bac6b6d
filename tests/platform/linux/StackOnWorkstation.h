/*
 * Runs the Linux storage stack over scripted system calls, so that tests can check which device
 * requests it makes and how it reports the answers. A test opens a drive through the fixture,
 * scripts each kernel answer on the shared call script, and then sends the request that consumes
 * it. ATA tests describe the registers and a data buffer, have them turned into a pass-through
 * record, and read the outcome from that same record.
 */
#pragma once
// A storage stack over the workstation fixture with scripted device calls, and ATA
// records shaped like the command set's.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/DriveMap.h"
#include "platform/linux/LinuxStorageStack.h"
#include "platform/wire/Ata.h"
#include "support/ScriptedSystemCalls.h"

namespace flox::platform::linux_::testing {

inline constexpr int kReadWrite = O_RDWR | O_NONBLOCK | O_CLOEXEC;

class StackOnWorkstation : public ::testing::Test {
 protected:
  // The descriptor the scripted open hands out; later expectations for requests and closes must
  // name the same one.
  static constexpr int kFd = 7;

  // Opens "\\.\PhysicalDrive<number>", expecting the open of node.
  Handle OpenDrive(int number, const std::string& node) {
    calls_.ExpectOpen(node, kReadWrite, kFd);
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
    return stack_.Open(path, Access::ReadWrite, true);
  }

  // The record is both input and output, so the registers sent are overwritten by the answer.
  IoResult SendAta(Handle handle, wire::AtaPassThroughDirect& record) {
    Overlapped overlapped;
    return stack_.DeviceIoControl(handle, ioctl::kAtaPassThroughDirect, &record, sizeof(record), &record,
                                  sizeof(record), &overlapped);
  }

  // Declaration order matters: the map is read through the calls, and the stack is built from
  // both.
  ScriptedSystemCalls calls_ {"workstation"};
  DriveMap map_ = DriveMap::Read(calls_);
  LinuxStorageStack stack_ {calls_, map_};
};

// An ATA record as the command set fills it: current registers, flags, 10 s.
struct AtaRegistersIn {
  AtaRegistersIn(std::uint16_t flags, std::uint8_t command, std::uint8_t features = 0, std::uint8_t count = 0,
                 std::uint8_t lbaLow = 0, std::uint8_t lbaMid = 0, std::uint8_t lbaHigh = 0)
      : flags(flags),
        command(command),
        features(features),
        count(count),
        lbaLow(lbaLow),
        lbaMid(lbaMid),
        lbaHigh(lbaHigh) {}

  std::uint16_t flags;
  std::uint8_t command;
  std::uint8_t features;
  std::uint8_t count;
  std::uint8_t lbaLow;
  std::uint8_t lbaMid;
  std::uint8_t lbaHigh;
};

// The record keeps a raw pointer into the buffer, which must stay alive and unresized until the
// request is done. An empty buffer gives length 0 and a null pointer, the form of a command
// without data.
inline wire::AtaPassThroughDirect AtaRecord(const AtaRegistersIn& in, std::vector<std::uint8_t>& buffer) {
  wire::AtaPassThroughDirect record {};
  record.Length = sizeof(record);
  record.AtaFlags = in.flags;
  record.TimeOutValue = 10;
  record.DataTransferLength = static_cast<std::uint32_t>(buffer.size());
  record.DataBuffer = buffer.empty() ? nullptr : buffer.data();
  record.CurrentTaskFile[wire::kTfFeatures] = in.features;
  record.CurrentTaskFile[wire::kTfCount] = in.count;
  record.CurrentTaskFile[wire::kTfLbaLow] = in.lbaLow;
  record.CurrentTaskFile[wire::kTfLbaMid] = in.lbaMid;
  record.CurrentTaskFile[wire::kTfLbaHigh] = in.lbaHigh;
  record.CurrentTaskFile[wire::kTfDevice] = 0x40;
  record.CurrentTaskFile[wire::kTfCommand] = in.command;
  return record;
}

}  // namespace flox::platform::linux_::testing
