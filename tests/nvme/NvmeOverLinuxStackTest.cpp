// NVMe drives on Linux: the in-box driver's requests of the disk classes become NVMe admin
// commands on the namespace's controller node, as the scripted kernel sees them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "nvme/DiskNVMeBase.h"
#include "platform/Platform.h"
#include "platform/linux/StackOnWorkstation.h"
#include "platform/wire/Nvme.h"
#include "support/TestLogFile.h"

namespace flox::platform::linux_::testing {
namespace {

constexpr int kDriveFd = 7;  // the namespace, /dev/nvme2n1
constexpr int kControllerFd = 9;
// The drive's handle is opened with kReadWrite, but the controller node must be opened with
// exactly these flags. O_CLOEXEC keeps the descriptor from passing to a program started meanwhile.
constexpr int kControllerFlags = O_RDWR | O_CLOEXEC;
constexpr int kNvmeDrive = 7;

// Puts the Linux stack in place as the storage service, so that calls on disk_ end in the system
// calls scripted in calls_. Members are built in declaration order: installed_ precedes disk_, so
// the service stands before the disk exists and outlives it.
class NvmeOverLinux : public StackOnWorkstation {
 protected:
  NvmeOverLinux() : installed_(Services {.storage = &stack_}) {
    disk_.Transport = 3;
    disk_.PhysicalDriveNo = kNvmeDrive;
    disk_.CreateInterface();
  }

  // One operation's handle on the drive, then one admin command on the controller.
  void ExpectDriveOpen() { calls_.ExpectOpen("/dev/nvme2n1", kReadWrite, kDriveFd); }
  // Each admin command opens the controller node, is sent there and closes the node again, while
  // the drive's descriptor stays open around it. A test therefore frames one or more of these with
  // ExpectDriveOpen() and ExpectClose(kDriveFd).
  void ExpectAdmin(ExpectedNvmeAdmin expected, NvmeAdminAnswer answer) {
    calls_.ExpectOpen("/dev/nvme2", kControllerFlags, kControllerFd);
    calls_.ExpectNvmeAdmin(kControllerFd, std::move(expected), std::move(answer));
    calls_.ExpectClose(kControllerFd);
  }

  ScopedServices installed_;
  CDiskNVMeBase disk_;
};

TEST_F(NvmeOverLinux, IdentifyAndTheSmartLogAreAdminCommandsOnTheController) {
  std::vector<std::uint8_t> identify(4096);
  std::memcpy(identify.data() + 4, "NVA0001", 7);
  ExpectDriveOpen();
  ExpectAdmin({.opcode = 0x06, .nsid = 0, .cdw10 = 1, .length = 4096}, {.dataIn = identify});
  calls_.ExpectClose(kDriveFd);
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  ASSERT_TRUE(disk_.GetIdentify(data, length));
  EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 11), "NVA0001");

  // 512 bytes: 127 dwords, zero-based, in bits 27:16.
  std::vector<std::uint8_t> smart(512);
  // Bytes 1 and 2 of the SMART log hold the temperature in kelvin, low byte first: 0x36 + 0x01 *
  // 256 = 54 + 256 = 310 K, about 37 degrees Celsius.
  smart[1] = 0x36;
  smart[2] = 0x01;
  ExpectDriveOpen();
  ExpectAdmin({.opcode = 0x02, .nsid = 0xFFFFFFFF, .cdw10 = 0x007F0002, .length = 512}, {.dataIn = smart});
  calls_.ExpectClose(kDriveFd);
  std::vector<std::uint8_t> thresholds;
  std::int32_t thresholdsLength = 0;
  ASSERT_TRUE(disk_.GetSMARTData(data, length, thresholds, thresholdsLength));
  EXPECT_EQ(data[1] | data[2] << 8, 310);
}

// A positive result is the drive's own NVMe status, unlike a negative errno from the kernel. The
// read of feature 0Ch must turn it into false, and both descriptors are still closed.
TEST_F(NvmeOverLinux, AControllerWithoutApstFailsTheFeatureRead) {
  ExpectDriveOpen();
  // Invalid field in command: status code 2 of type 0.
  ExpectAdmin({.opcode = 0x0A, .cdw10 = 0x0C, .length = 4096}, {.result = 0x0002});
  calls_.ExpectClose(kDriveFd);
  std::vector<std::uint8_t> table(4096);
  EXPECT_FALSE(disk_.GetAPSTFeature(0, table.data()));
}

struct RejectCase {
  const char* what;
  // A plain positive number without the phase tag, so 0x0002 means code 2. In the status word of a
  // completion the same code would sit one bit higher, as 0x0004.
  int status;  // as the kernel hands it back
};

// The update uses two drive handles: one for the firmware slot log, a second for Identify and the
// download. Neither rejection may be followed by a commit (opcode 10h), because the controller has
// not taken the image.
TEST_F(NvmeOverLinux, ARejectedFirmwareDownloadEndsTheUpdateAndNothingElseIsSent) {
  const auto file = std::filesystem::temp_directory_path() / "flox-linux-nvme-fw.bin";
  std::vector<char> image(6000, 'F');
  std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  std::vector<std::uint8_t> slots(4096);
  slots[0] = 0x01;
  std::vector<std::uint8_t> identify(4096);
  identify[319] = 1;  // firmware update granularity: 4 KiB

  for (const RejectCase& c : {RejectCase {"invalid opcode", 0x0001}, RejectCase {"invalid field", 0x0002}}) {
    SCOPED_TRACE(c.what);
    ExpectDriveOpen();
    // Log 03h is the firmware slot information; 0x3FF in the upper half is the zero-based dword
    // count, 4096 / 4 - 1 = 1023.
    ExpectAdmin({.opcode = 0x02, .nsid = 0xFFFFFFFF, .cdw10 = 0x03FF0003, .length = 4096}, {.dataIn = slots});
    calls_.ExpectClose(kDriveFd);
    ExpectDriveOpen();
    // The adapter's limit: 508 KiB (127 segments of a page), a multiple of the granularity.
    ExpectAdmin({.opcode = 0x06, .cdw10 = 1, .length = 4096}, {.dataIn = identify});
    std::vector<std::uint8_t> piece(image.begin(), image.end());
    piece.resize(6000);  // already a whole number of dwords
    // 6000 bytes fit in one piece, so the first download command carries the whole image at offset
    // 0; its zero-based dword count is 6000 / 4 - 1 = 1499.
    ExpectAdmin({.opcode = 0x11, .cdw10 = 6000 / 4 - 1, .cdw11 = 0, .length = 6000, .dataOut = piece},
                {.result = c.status});
    calls_.ExpectClose(kDriveFd);
    EXPECT_EQ(disk_.UpdateFW(nullptr, file.wstring(), nullptr), 0);
    EXPECT_TRUE(calls_.Done()) << "no commit after a rejected download";
  }
  std::filesystem::remove(file);
}

TEST_F(NvmeOverLinux, TheStackWritesNoLogButHandsTheKernelsReasonForARefusalToItsCaller) {
  flox::testing::TestLogFile log;
  ExpectDriveOpen();
  ExpectAdmin({.opcode = 0x06, .cdw10 = 1, .length = 4096}, {.result = -EINVAL});
  calls_.ExpectClose(kDriveFd);
  std::vector<std::uint8_t> buffer(wire::kProtocolQueryDataOffset + 4096);
  wire::StorageProtocolQuery query {};
  query.PropertyId = wire::kStorageAdapterProtocolSpecificProperty;
  query.Protocol.ProtocolType = wire::kProtocolTypeNvme;
  query.Protocol.DataType = wire::kNvmeDataTypeIdentify;
  // Counted from the start of the protocol block, not of the whole query, as Windows defines this
  // field.
  query.Protocol.ProtocolDataOffset = wire::kProtocolDataOffsetInBlock;
  query.Protocol.ProtocolDataLength = 4096;
  std::memcpy(buffer.data(), &query, sizeof(query));
  const Handle handle = stack_.Open(L"\\\\.\\PhysicalDrive7", Access::ReadWrite, false);
  const IoResult io = stack_.DeviceIoControl(handle, ioctl::kStorageQueryProperty, buffer.data(), sizeof(query),
                                             buffer.data(), static_cast<std::uint32_t>(buffer.size()), nullptr);
  EXPECT_FALSE(io.ok);
  // -EINVAL reaches the caller as the Windows code for an invalid parameter, 87 or 0x57, the form
  // in which the disk classes log a failed request.
  EXPECT_EQ(io.lastError, win32::kInvalidParameter);
  EXPECT_EQ(stack_.LastRefusal(),
            "The kernel refused NVMe admin command 0x06 with 4096 data bytes: Invalid argument (errno 22)");
  EXPECT_TRUE(log.Messages().empty());

  // The next request's account is its own.
  EXPECT_FALSE(stack_.DeviceIoControl(handle, ioctl::kStorageQueryProperty, nullptr, 0, nullptr, 0, nullptr).ok);
  // The request above carries no query and fails without a scripted kernel call, so the text of
  // the earlier refusal must be gone rather than be blamed for it.
  EXPECT_EQ(stack_.LastRefusal(), "");
  stack_.Close(handle);
}

TEST_F(NvmeOverLinux, ACommitGoesToTheRunningSlotWithReplaceAndActivate) {
  const auto file = std::filesystem::temp_directory_path() / "flox-linux-nvme-fw-ok.bin";
  std::vector<char> image(10, 'F');
  std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  std::vector<std::uint8_t> slots(4096);
  slots[0] = 0x12;  // running from slot 2; slot 1 after the next reset
  ExpectDriveOpen();
  ExpectAdmin({.opcode = 0x02, .nsid = 0xFFFFFFFF, .cdw10 = 0x03FF0003, .length = 4096}, {.dataIn = slots});
  calls_.ExpectClose(kDriveFd);
  ExpectDriveOpen();
  ExpectAdmin({.opcode = 0x06, .cdw10 = 1, .length = 4096}, {});
  // Ten bytes go out as three dwords, the last two bytes zero.
  ExpectAdmin(
      {.opcode = 0x11, .cdw10 = 2, .length = 12, .dataOut = {'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 0, 0}},
      {});
  // Activation asks for the adapter's limit too.
  ExpectAdmin({.opcode = 0x06, .cdw10 = 1, .length = 4096}, {});
  // Bits 2:0 name the slot and bits 5:3 the action: 2 | 3 << 3 is 0x1A, slot 2 with action 3,
  // which activates the image without waiting for a reset.
  ExpectAdmin({.opcode = 0x10, .cdw10 = 2 | 3 << 3}, {});
  calls_.ExpectClose(kDriveFd);
  EXPECT_EQ(disk_.UpdateFW(nullptr, file.wstring(), nullptr), 1);
  std::filesystem::remove(file);
}

// The workstation's NVMe queue reports what QEMU's controller with a 2 MiB transfer limit
// reports: 2048 KiB, 127 segments. The kernel refuses a request of more pages than that.
class NvmePiecesOnLinux : public NvmeOverLinux {
 protected:
  NvmePiecesOnLinux() {
    calls_.LimitAdminSegments(127);
    std::vector<char> bytes(kImageBytes, 'F');
    std::ofstream(file_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    slots_[0] = 0x01;
    identify_[319] = 1;  // firmware update granularity: 4 KiB
  }
  ~NvmePiecesOnLinux() override { std::filesystem::remove(file_); }

  // Leaves the second drive handle open, since the pieces follow on it. The caller scripts the
  // rest and ends with ExpectClose(kDriveFd).
  void ExpectSlotsAndLimit() {
    ExpectDriveOpen();
    ExpectAdmin({.opcode = 0x02, .nsid = 0xFFFFFFFF, .cdw10 = 0x03FF0003, .length = 4096}, {.dataIn = slots_});
    calls_.ExpectClose(kDriveFd);
    ExpectDriveOpen();
    ExpectAdmin({.opcode = 0x06, .cdw10 = 1, .length = 4096}, {.dataIn = identify_});
  }
  // Length and offset go out in dwords, the length zero-based, so both must be multiples of 4. The
  // second full piece has offset 520192 / 4 = 130048 and count 130048 - 1 = 130047.
  void ExpectPiece(std::uint32_t offset, std::uint32_t length, int result = 0) {
    ExpectAdmin({.opcode = 0x11, .cdw10 = length / 4 - 1, .cdw11 = offset / 4, .length = length}, {.result = result});
  }

  static constexpr std::uint32_t kPiece = 127 * 4096;
  static constexpr std::uint32_t kImageBytes = 4 * kPiece + 8;
  // One file a test: CTest runs the tests side by side.
  const std::filesystem::path file_ =
      std::filesystem::temp_directory_path() /
      (std::string("flox-linux-nvme-pieces-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::vector<std::uint8_t> slots_ = std::vector<std::uint8_t>(4096);
  std::vector<std::uint8_t> identify_ = std::vector<std::uint8_t>(4096);
};

TEST_F(NvmePiecesOnLinux, EveryPieceFitsTheQueuesSegmentsAndReachesTheController) {
  ExpectSlotsAndLimit();
  // Offsets 0, 520192, 1040384 and 1560576; the tail then starts at 2080768 and has CDW10 = 8 / 4
  // - 1 = 1.
  for (std::uint32_t offset = 0; offset < 4 * kPiece; offset += kPiece) ExpectPiece(offset, kPiece);
  ExpectPiece(4 * kPiece, 8);
  ExpectAdmin({.opcode = 0x06, .cdw10 = 1, .length = 4096}, {.dataIn = identify_});
  ExpectAdmin({.opcode = 0x10, .cdw10 = 1 | 3 << 3}, {});
  calls_.ExpectClose(kDriveFd);
  EXPECT_EQ(disk_.UpdateFW(nullptr, file_.wstring(), nullptr), 1);
}

TEST_F(NvmePiecesOnLinux, APieceTheKernelRefusesIsLoggedWithTheReasonAndItsSizeAndEndsTheUpdate) {
  flox::testing::TestLogFile log;
  ExpectSlotsAndLimit();
  ExpectPiece(0, kPiece);
  ExpectPiece(kPiece, kPiece, -EINVAL);
  calls_.ExpectClose(kDriveFd);
  EXPECT_EQ(disk_.UpdateFW(nullptr, file_.wstring(), nullptr), 0);
  EXPECT_TRUE(calls_.Done()) << "nothing after the refused piece";
  // The order counts: first the kernel's reason with the command and its size, then the download's
  // failure with the Windows code 0x57 made from EINVAL.
  const std::vector<std::string> expected {
      "[ERROR] The kernel refused NVMe admin command 0x11 with 520192 data bytes: Invalid argument (errno 22)",
      "[ERROR][CDiskNVMeBase::UpdateFW] NVMe_DownloadFWFile failed - IOCTL failed(0x57)"};
  EXPECT_EQ(log.Messages(), expected);
}

}  // namespace
}  // namespace flox::platform::linux_::testing
