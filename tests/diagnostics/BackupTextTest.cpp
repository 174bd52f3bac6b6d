// The backup reader: a whole backup or nothing.
#include <gtest/gtest.h>

#include "diagnostics/BackupText.h"

namespace flox::diagnostics {
namespace {

const std::string kIdentity = "PhyDiskNum,3\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000100\n";

TEST(BackupText, AWholeBackupIsReadAsWritten) {
  // Mixes what the reader tolerates: CR LF beside LF, a key in lower case, an unknown key after
  // the list, and an empty last line. 4294967295 is the largest count that 32 bits hold.
  const BackupReading reading = ParseDiskBackup(std::string(kIdentity) +
                                                "EraseCounts,3\r\nEC,0,7\r\nec,1,0\nEC,2,4294967295\n"
                                                "Comment,ignored\n\n");
  ASSERT_TRUE(reading.Backup) << reading.Detail;
  EXPECT_EQ(reading.Backup->DriveNumber, 3);
  EXPECT_EQ(reading.Backup->ModelName, "Varnex QX211 SATA 256GB");
  EXPECT_EQ(reading.Backup->EraseCounts, (std::vector<std::uint32_t> {7, 0, 4294967295u}));
}

TEST(BackupText, ASerialNumberWithCommasIsTheRestOfItsLine) {
  // "EraseCounts,0" is what the backup writes for a drive that refused its erase counts.
  const BackupReading reading = ParseDiskBackup("PhyDiskNum,0\nmodelname,A,B\nSERIALNUMBER,VX,21,,\nEraseCounts,0\n");
  ASSERT_TRUE(reading.Backup) << reading.Detail;
  // Only the first comma of a line separates key from value, so "modelname,A,B" gives "A,B". The
  // keys match in any letter case.
  EXPECT_EQ(reading.Backup->ModelName, "A,B");
  EXPECT_EQ(reading.Backup->SerialNumber, "VX,21,,");
  EXPECT_TRUE(reading.Backup->EraseCounts.empty());
}

// Both limits are inclusive: 20 bytes for the serial number and 40 for the model. The size checks
// guard the hand-typed literals, since a text one byte shorter would pass without testing the
// limit. The serial number stands before the model here, so the order of these lines is free.
TEST(BackupText, ASerialNumberAndAModelAsLongAsTheirFieldsAreTakenWhole) {
  const std::string serial = "12345678901234567890";
  const std::string model = "Varnex QX211 SATA 256GB 4567890123456789";
  ASSERT_EQ(serial.size(), 20u);
  ASSERT_EQ(model.size(), 40u);
  const BackupReading reading =
      ParseDiskBackup("PhyDiskNum,0\nSerialNumber," + serial + "\nModelName," + model + "\nEraseCounts,0\n");
  ASSERT_TRUE(reading.Backup) << reading.Detail;
  EXPECT_EQ(reading.Backup->SerialNumber, serial);
  EXPECT_EQ(reading.Backup->ModelName, model);
}

TEST(BackupText, AQuotedIdentityComesBackAsTheDriveHadIt) {
  // As the backup writes the texts, and as an older version wrote them, without quotes.
  const std::vector<std::pair<std::string, std::string>> cases {
      {"\"VX21\"\"0001\"", "VX21\"0001"},
      {"\"'=1+2\"", "=1+2"},
      {"\"'@A\"", "@A"},
      {"\"'A\"", "'A"},
      {"\"A,B\"", "A,B"},
      // Twenty quotes fill the field, though their quoted form is 42 bytes long.
      {"\"" + std::string(40, '"') + "\"", std::string(20, '"')},
      {"VX21 0001", "VX21 0001"},
      {"=1+2", "=1+2"},
  };
  for (const auto& [field, serial] : cases) {
    const BackupReading reading =
        ParseDiskBackup("PhyDiskNum,0\r\nModelName,M\r\nSerialNumber," + field + "\r\nEraseCounts,0\r\n");
    ASSERT_TRUE(reading.Backup) << field << ": " << reading.Detail;
    EXPECT_EQ(reading.Backup->SerialNumber, serial) << field;
  }
}

// An empty serial number or model does not stop the reading; it is this separate check that
// refuses such a backup for a restore. Code that restores must therefore call it after a
// successful parse.
TEST(BackupText, ARestoreNeedsTheWholeIdentity) {
  const std::string counts = "EraseCounts,0\n";
  EXPECT_EQ(MissingIdentity(*ParseDiskBackup(kIdentity + counts).Backup), BackupFault::None);
  EXPECT_EQ(MissingIdentity(*ParseDiskBackup("PhyDiskNum,0\nModelName,M\nSerialNumber,\n" + counts).Backup),
            BackupFault::SerialEmpty);
  EXPECT_EQ(MissingIdentity(*ParseDiskBackup("PhyDiskNum,0\nSerialNumber,S\nModelName,\n" + counts).Backup),
            BackupFault::ModelEmpty);
}

// Each text is refused with no partial result. The reader reports the first fault it meets:
// "PhyDiskNum,-1" is named although the same text also lacks its EraseCounts line.
TEST(BackupText, ADamagedBackupIsRefusedWhole) {
  // The detail is compared literally: the line number counted from 1, the reason, and the
  // offending line in parentheses. Changing a message in the reader means changing it here.
  struct Case {
    std::string text;
    BackupFault fault;
    std::string detail;
  };
  const std::string id = kIdentity;
  const std::vector<Case> cases {
      {"", BackupFault::Empty, "the file is empty"},
      {"\r\n \n", BackupFault::Empty, "the file is empty"},
      {"PhyDiskNum\n" + id, BackupFault::Malformed, "line 1: the drive number is missing (PhyDiskNum)"},
      {"PhyDiskNum,x1\n" + id, BackupFault::Malformed, "line 1: the drive number is not a number (PhyDiskNum,x1)"},
      {"PhyDiskNum,-1\nModelName,M\nSerialNumber,S\n", BackupFault::Malformed,
       "line 1: the drive number is negative (PhyDiskNum,-1)"},
      {"PhyDiskNum,2147483648\nModelName,M\nSerialNumber,S\n", BackupFault::Malformed,
       "line 1: the drive number is larger than its field (PhyDiskNum,2147483648)"},
      {id + "PhyDiskNum,3\n", BackupFault::Malformed, "line 4: the drive number appears twice (PhyDiskNum,3)"},
      {"SerialNumber\nModelName,M\n", BackupFault::Malformed, "line 1: the serial number is missing (SerialNumber)"},
      {"SerialNumber,123456789012345678901\nModelName,M\n", BackupFault::Malformed,
       "line 1: the serial number is longer than its field (20 bytes) (SerialNumber,123456789012345678901)"},
      {"SerialNumber,S\nModelName,Varnex QX211 SATA 256GB 45678901234567890\n", BackupFault::Malformed,
       "line 2: the model name is longer than its field (40 bytes) (ModelName,Varnex QX211 SATA 256GB "
       "45678901234567890)"},
      {"SerialNumber,\"12345678901234567890x\"\nModelName,M\n", BackupFault::Malformed,
       "line 1: the serial number is longer than its field (20 bytes) (SerialNumber,\"12345678901234567890x\")"},
      {"SerialNumber,\"VX21\nModelName,M\n", BackupFault::Malformed,
       "line 1: the serial number has no closing quote (SerialNumber,\"VX21)"},
      {"SerialNumber,S\nModelName,\"A\"B\"\n", BackupFault::Malformed,
       "line 2: the model name has a lone quote inside or text after its closing quote (ModelName,\"A\"B\")"},
      {"SerialNumber,S\nModelName,\"AB\" \n", BackupFault::Malformed,
       "line 2: the model name has a lone quote inside or text after its closing quote (ModelName,\"AB\" )"},
      {id + "EraseCounts\n", BackupFault::Malformed, "line 4: the number of erase counts is missing (EraseCounts)"},
      {id + "EraseCounts,+2\nEC,0,1\nEC,1,1\n", BackupFault::Malformed,
       "line 4: the number of erase counts is not a number (EraseCounts,+2)"},
      {id + "EraseCounts,4294967296\n", BackupFault::Malformed,
       "line 4: the number of erase counts is larger than its field (EraseCounts,4294967296)"},
      {id + "EraseCounts,3\nEC,0,1\nEC,1,2\n", BackupFault::Malformed,
       "line 6: the file ends after 2 of the 3 erase counts it announces (EC,1,2)"},
      {id + "EraseCounts,2\nEC,0,1\nXX,1,2\n", BackupFault::ItemType,
       "line 6: a line that is no erase count inside the erase counts (XX,1,2)"},
      // An empty line there is still named, with its number and why.
      {id + "EraseCounts,2\nEC,0,1\n\n", BackupFault::ItemType,
       "line 6: a line that is no erase count inside the erase counts ()"},
      {id + "EraseCounts,1\nEC,0,1\nEC,1,2\n", BackupFault::Malformed,
       "line 6: an erase count outside the list that EraseCounts announces (EC,1,2)"},
      {id + "EraseCounts,2\nEC,0,1\nEC,1\n", BackupFault::Malformed,
       "line 6: the erase count of block 1 is not \"EC,block,count\" (EC,1)"},
      {id + "EraseCounts,2\nEC,0,1\nEC,1,2,3\n", BackupFault::Malformed,
       "line 6: the erase count of block 1 is not \"EC,block,count\" (EC,1,2,3)"},
      {id + "EraseCounts,2\nEC,0,1\nEC,1,-5\n", BackupFault::Malformed,
       "line 6: the erase count of block 1 is negative (EC,1,-5)"},
      {id + "EraseCounts,2\nEC,0,1\nEC,1,4294967296\n", BackupFault::Malformed,
       "line 6: the erase count of block 1 is larger than its field (EC,1,4294967296)"},
      {id + "EraseCounts,2\nEC,0,1\nEC,1,\n", BackupFault::Malformed,
       "line 6: the erase count of block 1 is missing (EC,1,)"},
      // A block number past 16 bits stays what it is: it never lands on block 0.
      {id + "EraseCounts,2\nEC,65536,1\nEC,1,1\n", BackupFault::Malformed,
       "line 5: the erase count of block 0 is listed as block 65536 (EC,65536,1)"},
      {id + "EraseCounts,2\nEC,1,1\nEC,0,1\n", BackupFault::Malformed,
       "line 5: the erase count of block 0 is listed as block 1 (EC,1,1)"},
      // Every kind the backup writes, or nothing: the line named is where the file ends.
      {id, BackupFault::Malformed,
       "line 3: the file ends here, without the EraseCounts line that every backup holds (SerialNumber,VX2110000100)"},
      {"ModelName,M\nSerialNumber,S\nEraseCounts,1\nEC,0,1\n\n \n", BackupFault::Malformed,
       "line 4: the file ends here, without the PhyDiskNum line that every backup holds (EC,0,1)"},
      // Text the drive would store otherwise than the file says.
      {"PhyDiskNum,3\nModelName,Varnex\tQX211\n", BackupFault::Malformed,
       "line 2: the model name holds byte 0x09 at position 7, which is not printable ASCII and would not be stored as "
       "it is (ModelName,Varnex\\x09QX211)"},
      {"PhyDiskNum,3\nSerialNumber,VX \n", BackupFault::Malformed,
       "line 2: the serial number begins or ends with a blank, which the drive would not give back (SerialNumber,VX )"},
  };
  // The text is attached to each check because the cases share one test, and a failure would
  // otherwise not tell which of them broke.
  for (const Case& c : cases) {
    const BackupReading reading = ParseDiskBackup(c.text);
    EXPECT_FALSE(reading.Backup) << c.text;
    // The fault is checked apart from the wording, since one kind, Malformed, covers many
    // different messages.
    EXPECT_EQ(reading.Fault, c.fault) << c.text;
    EXPECT_EQ(reading.Detail, c.detail) << c.text;
  }
}

}  // namespace
}  // namespace flox::diagnostics
