#pragma once
// The maker's vendor-unique exchange on ATA command FFh: the one table of its operations,
// shared by the command layer, the maker's disk classes and the simulated drive, so that
// both ends speak exactly the same sequences.
//
// Every operation is two commands. The parameter command (features 00h, one 512-byte page
// out) carries 32-bit little-endian words from byte 0: the operation code, then its
// arguments. The execute command (features 01h) runs it: without data, with pages in (a
// read) or with pages out (a write). Vendor mode is entered first with a parameter page
// of three words (enable code, 0, vendor-mode key) and an execute without data.
//
// Reads of a list are paged: the list travels as a stream of 32-bit words, its first word
// the number of words that follow; argument 2 of the parameter page is the number of the
// 512-byte page of that stream to return. Raw records (the vendor SMART record) are paged
// the same way without the count word.
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace flox::platform::wire {

// The enable code and vendor-mode key of the maker's firmware as it leaves the factory.
// The program takes them from its configuration (disk/VendorModeSettings.h), with these
// as the defaults; the simulated drive takes them from its machine file.
inline constexpr std::uint32_t kFactoryVendorEnableCode = 0xA55A;
inline constexpr std::uint32_t kFactoryVendorModeKey = 0x5A5A;

inline constexpr std::uint8_t kVendorCommand = 0xFF;
inline constexpr std::uint8_t kVendorDevice = 0x40;
inline constexpr std::uint8_t kVendorParameterFeatures = 0x00;
inline constexpr std::uint8_t kVendorExecuteFeatures = 0x01;
inline constexpr std::size_t kVendorPageSize = 512;
inline constexpr std::uint32_t kVendorTimeoutSeconds = 10;

// Words of the enable-vendor-mode page.
inline constexpr std::size_t kVendorEnableCodeWord = 0;
inline constexpr std::size_t kVendorEnableKeyWord = 2;

// Where the text of a serial-number or model-number change starts in the parameter page:
// after the operation code and one zero word.
inline constexpr std::size_t kVendorIdentityTextOffset = 8;

// How the execute command of an operation moves data.
enum class VendorTransfer { None, Read, Write };

struct VendorOperation {
  std::uint32_t code;
  VendorTransfer transfer;
  // Pages of one execute command (read or write); 0 for a write whose length the
  // operation computes (the erase counts).
  std::uint8_t pages;
  bool paged;  // argument 2 selects the page of a longer stream
};

// clang-format off
inline constexpr VendorOperation kVuInternalVersion   {0xA013, VendorTransfer::Read,  1, false};  // zero-terminated text
inline constexpr VendorOperation kVuDeviceInfo        {0xF029, VendorTransfer::Read,  1, false};  // 512-byte block
inline constexpr VendorOperation kVuNandParameters    {0xF02A, VendorTransfer::Read,  1, false};  // 73 words
inline constexpr VendorOperation kVuDefectList        {0xF02B, VendorTransfer::Read,  1, true};   // arg 1: defect type; 1 word an entry
inline constexpr VendorOperation kVuProgramEraseLog   {0xF02C, VendorTransfer::Read,  1, true};   // 14 words an entry
inline constexpr VendorOperation kVuReadErrorLog      {0xF02D, VendorTransfer::Read,  1, true};   // 10 words an entry
inline constexpr VendorOperation kVuEraseCountRead    {0xF017, VendorTransfer::Read,  1, true};   // 1 word a block
inline constexpr VendorOperation kVuEraseCountWrite   {0xF018, VendorTransfer::Write, 0, false};  // ceil(4 x LogTotBlcks / 512) pages
inline constexpr VendorOperation kVuSmartRecord       {0xF02E, VendorTransfer::Read,  1, true};   // 3908 bytes, raw
inline constexpr VendorOperation kVuChangeSerial      {0xE002, VendorTransfer::None,  0, false};  // 20 bytes of text at byte 8
inline constexpr VendorOperation kVuChangeModel       {0xE004, VendorTransfer::None,  0, false};  // 40 bytes of text at byte 8
inline constexpr VendorOperation kVuUartPage          {0xE0E1, VendorTransfer::Read,  8, false};  // arg 1: page number; 4096 bytes
inline constexpr VendorOperation kVuVthMax            {0xE0A1, VendorTransfer::Read,  1, false};  // args: address, block; word 0 = steps
inline constexpr VendorOperation kVuVthCellCounts     {0xE0A2, VendorTransfer::Read,  1, false};  // args: address, block, step, word lines
// clang-format on

// Sizes of the records the reads return.
inline constexpr std::size_t kNandParameterCount = 73;
inline constexpr std::size_t kDeviceInfoSize = 512;
inline constexpr std::size_t kVarnexSmartRecordSize = 3908;
inline constexpr std::size_t kUartPageSize = 4096;
inline constexpr std::size_t kProgramEraseLogEntryWords = 14;
inline constexpr std::size_t kReadErrorLogEntryWords = 10;
// The entry after the last one of the program/erase and read error logs begins with these
// three words (the rest of it 0); what follows it is not part of the log.
inline constexpr std::uint32_t kVendorLogEndMarker[3] = {0xED, 0xFE, 0xDEAD};
inline constexpr std::size_t kVendorLogEndMarkerWords = std::size(kVendorLogEndMarker);
// Index of LogTotBlcks among the NAND parameters: the number of blocks with an erase count.
inline constexpr std::size_t kNandLogTotBlcks = 6;

// The longest list a paged read accepts: a count word beyond it is a broken answer, not a
// reason to read a thousand pages.
inline constexpr std::uint32_t kVendorListMaxWords = 1u << 20;

// The most pages one execute command moves: its count register is 8 bits wide.
inline constexpr std::size_t kVendorMaxPages = 0xFF;

// The Vth address argument: channel, CE, LUN and cell mode, one byte each from bit 0.
constexpr std::uint32_t VthAddress(std::uint32_t channel, std::uint32_t ce, std::uint32_t lun, std::uint32_t mode) {
  return (channel & 0xFF) | ((ce & 0xFF) << 8) | ((lun & 0xFF) << 16) | ((mode & 0xFF) << 24);
}
// The Vth word-line argument: first word line in bits 15:0, last in 31:16.
constexpr std::uint32_t VthWordLines(std::uint32_t first, std::uint32_t last) {
  return (first & 0xFFFF) | ((last & 0xFFFF) << 16);
}
// The most word lines one cell-count read returns: one word each in a page.
inline constexpr std::uint32_t kVthMaxWordLinesPerRead = kVendorPageSize / 4;
// Word lines travel as 16-bit numbers; a larger one would wrap onto word line 0.
inline constexpr std::int32_t kVthMaxWordLine = 0xFFFF;
// The highest read step a drive may report: its sweep is 10 mV a step, so anything above
// this (2.55 V) is a broken answer, not a reason to send billions of commands.
inline constexpr std::int32_t kVthMaxReadStep = 255;

}  // namespace flox::platform::wire
