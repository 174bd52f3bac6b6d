/*
 * Manages the memory of one request: the ATA record with its data buffer, the in- and out-buffers
 * and an extra buffer. The owned flags tell which of the record and the in- and out-buffers to
 * delete; Release and the destructor share one path. Allocations don't throw, so callers must
 * check the returned bool.
 */
#include "ata/CmdParam.h"

#include <new>

namespace flox {
namespace {

// A size of zero or less gives null, which AllocRequestBuffer reports as a failure just like
// exhausted memory.
std::uint8_t* AllocateZeroed(std::int32_t size) {
  if (size <= 0) return nullptr;
  return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]();
}

// The references clear the caller's fields even when the buffer is borrowed, so a second call
// finds nothing left to free.
void FreeIfOwned(std::uint8_t*& buffer, std::int32_t& size, std::int32_t& owned) {
  if (owned != 0) delete[] buffer;
  buffer = nullptr;
  size = 0;
  owned = 0;
}

}  // namespace

CCMD_Param::~CCMD_Param() { Release(); }

std::uint8_t* CCMD_Param::AtaData() const {
  if (ataRecord == nullptr) return nullptr;
  return static_cast<std::uint8_t*>(ataRecord->DataBuffer);
}

void CCMD_Param::Release() {
  if (ataRecord != nullptr) {
    // The data buffer is always the request's own: PrepareAtaRecord put it there.
    delete[] AtaData();
    // A borrowed record outlives this call, so it must not keep a pointer to the freed data.
    ataRecord->DataBuffer = nullptr;
    ataRecord->DataTransferLength = 0;
    if (ataRecordOwned != 0) delete ataRecord;
  }
  ataRecord = nullptr;
  ataRecordOwned = 0;
  ataDataSize = 0;
  FreeIfOwned(inBuffer, inBufferSize, inBufferOwned);
  FreeIfOwned(outBuffer, outBufferSize, outBufferOwned);
  delete[] extraBuffer;
  extraBuffer = nullptr;
  extraBufferSize = 0;
}

bool CCMD_Param::EnsureAtaRecord() {
  if (ataRecord != nullptr) return true;
  ataRecord = new (std::nothrow) platform::wire::AtaPassThroughDirect {};
  if (ataRecord == nullptr) return false;
  ataRecord->Length = sizeof(platform::wire::AtaPassThroughDirect);
  ataRecordOwned = 1;
  return true;
}

bool CCMD_Param::PrepareAtaRecord() {
  if (!EnsureAtaRecord()) return false;
  // The old buffer goes first and the fields are cleared, so a failed allocation leaves a record
  // with no data and length 0, not a dangling pointer.
  delete[] AtaData();
  ataRecord->DataBuffer = nullptr;
  ataRecord->DataTransferLength = 0;
  ataDataSize = 0;
  std::uint8_t* data = AllocateZeroed(kAtaDataSize);
  if (data == nullptr) return false;
  ataRecord->DataBuffer = data;
  ataRecord->DataTransferLength = kAtaDataSize;
  ataDataSize = kAtaDataSize;
  return true;
}

bool CCMD_Param::AllocRequestBuffer(std::int32_t which, std::int32_t size) {
  const bool in = which == kRequestInBuffer;
  std::uint8_t*& buffer = in ? inBuffer : outBuffer;
  std::int32_t& bufferSize = in ? inBufferSize : outBufferSize;
  std::int32_t& owned = in ? inBufferOwned : outBufferOwned;
  FreeIfOwned(buffer, bufferSize, owned);
  buffer = AllocateZeroed(size);
  if (buffer == nullptr) return false;
  bufferSize = size;
  owned = 1;
  return true;
}

}  // namespace flox
