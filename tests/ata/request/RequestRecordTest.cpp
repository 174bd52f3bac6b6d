/*
 * Checks the life of a request record without any device: what it holds when new, how its buffers
 * are allocated, replaced and cleared, and what is left after a release or a cancel. Allocation
 * sets a pointer, a size and an ownership flag together, and Release uses that ownership to decide
 * what it may free. The drive, port and bus numbers are separate from the buffers and outlive
 * them, so one record can be addressed once and then used for several attempts.
 */
#include "ata/CmdParam.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ata/IoctlWin32.h"

namespace flox {
namespace {

bool AllZero(const std::uint8_t* bytes, std::int32_t size) {
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

// The result starts at 1 and not at 0, which SendRequest returns on success, so a request that was
// not run cannot pass for a good one. The addresses start at -1 because 0 is a usable number.
TEST(RequestRecord, AFreshRequestIsUnaddressedAndNotRun) {
  const CCMD_Param request;
  EXPECT_EQ(request.transport, -1);
  EXPECT_EQ(request.resultCode, 1);
  EXPECT_EQ(request.physicalDriveNo, -1);
  EXPECT_EQ(request.scsiPort, -1);
  EXPECT_EQ(request.scsiBus, -1);
  EXPECT_EQ(request.ataRecord, nullptr);
  EXPECT_EQ(request.inBuffer, nullptr);
  EXPECT_EQ(request.outBuffer, nullptr);
}

TEST(RequestRecord, AllocatingTheInBufferTwiceLeavesOneZeroedBufferOfTheSize) {
  CCMD_Param request;
  ASSERT_TRUE(request.AllocRequestBuffer(kRequestInBuffer, 48));
  // Fills the first buffer with a non-zero pattern, so that old contents would show if the second
  // allocation did not clear them.
  std::fill_n(request.inBuffer, 48, std::uint8_t {0xAA});
  ASSERT_TRUE(request.AllocRequestBuffer(kRequestInBuffer, 48));
  EXPECT_EQ(request.inBufferSize, 48);
  EXPECT_EQ(request.inBufferOwned, 1);
  EXPECT_TRUE(AllZero(request.inBuffer, 48));
  EXPECT_EQ(request.outBuffer, nullptr) << "which 1 names the in-buffer only";
}

TEST(RequestRecord, AnyOtherBufferSelectorNamesTheOutBuffer) {
  CCMD_Param request;
  ASSERT_TRUE(request.AllocRequestBuffer(0, 4144));
  EXPECT_EQ(request.outBufferSize, 4144);
  EXPECT_EQ(request.inBuffer, nullptr);
}

TEST(RequestRecord, PreparingTheAtaRecordGivesItAFreshZeroedSector) {
  CCMD_Param request;
  ASSERT_TRUE(request.PrepareAtaRecord());
  ASSERT_NE(request.ataRecord, nullptr);
  EXPECT_EQ(request.ataRecordOwned, 1);
  EXPECT_EQ(request.ataRecord->Length, 48);
  EXPECT_EQ(request.ataRecord->DataTransferLength, 512u);
  EXPECT_EQ(request.ataDataSize, 512);
  request.AtaData()[20] = 'S';

  ASSERT_TRUE(request.PrepareAtaRecord());
  EXPECT_TRUE(AllZero(request.AtaData(), 512)) << "the old data must not leak into a new route";
}

TEST(RequestRecord, ReleaseFreesTheBuffersButKeepsTheAddress) {
  CCMD_Param request;
  request.physicalDriveNo = 4;
  request.scsiPort = 2;
  request.scsiBus = 1;
  ASSERT_TRUE(request.PrepareAtaRecord());
  ASSERT_TRUE(request.AllocRequestBuffer(kRequestInBuffer, 48));
  ASSERT_TRUE(request.AllocRequestBuffer(kRequestOutBuffer, 64));
  // The test does not delete this array itself: it hands it over, and Release has to dispose of
  // it.
  request.extraBuffer = new std::uint8_t[16];
  request.extraBufferSize = 16;

  request.Release();
  EXPECT_EQ(request.ataRecord, nullptr);
  EXPECT_EQ(request.ataRecordOwned, 0);
  EXPECT_EQ(request.ataDataSize, 0);
  EXPECT_EQ(request.inBuffer, nullptr);
  EXPECT_EQ(request.inBufferSize, 0);
  EXPECT_EQ(request.outBuffer, nullptr);
  EXPECT_EQ(request.extraBuffer, nullptr);
  EXPECT_EQ(request.physicalDriveNo, 4);
  EXPECT_EQ(request.scsiPort, 2);
  EXPECT_EQ(request.scsiBus, 1);
}

TEST(RequestRecord, ACallerOwnedInBufferIsNotFreedByTheRequest) {
  std::uint8_t callerBuffer[16] = {};
  CCMD_Param request;
  // Release drops the pointer even though it does not free the array, so the record keeps no
  // reference to memory that belongs to someone else.
  request.inBuffer = callerBuffer;  // not owned: freeing it would crash
  request.inBufferSize = sizeof(callerBuffer);
  request.Release();
  EXPECT_EQ(request.inBuffer, nullptr);
}

TEST(RequestRecord, CancellingMarksTheRequestAndReleasesItsBuffers) {
  CCMD_Param request;
  ASSERT_TRUE(request.PrepareAtaRecord());
  CIOCTLWin32 io;
  // Cancelling reports 25 both as return value and in the record, and needs no earlier
  // SendRequest.
  EXPECT_EQ(io.CancelRequest(request), 25);
  EXPECT_EQ(request.resultCode, 25);
  EXPECT_EQ(request.ataRecord, nullptr);
}

}  // namespace
}  // namespace flox
