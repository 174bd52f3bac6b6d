// Machine files: what a malformed file is told, and a saved machine that loads again
// with the drives' new state.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/Resources.h"
#include "platform/TextCodec.h"
#include "platform/sim/SimMachine.h"
#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::sim::SimMachine;

// Builds attributes with the ids 1 to 31, one more than the 30 a drive may have. The comma goes in
// front of every entry but the first, so the list stays valid JSON and the refusal comes from the
// count.
std::string ThirtyOneAttributes() {
  std::string list;
  for (int i = 0; i < 31; ++i) list += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i + 1) + "}";
  return R"({"drives": [{"number": 0, "smart": {"attributes": [)" + list + "]}}]}";
}

TEST(MachineFile, AMalformedMachineIsRefusedWithAMessageThatNamesThePlace) {
  // 1024 zero digits make the 512 bytes of a full page. The cases that use it therefore pass the
  // length check and reach the rule they are about, such as a model given beside a whole page.
  const std::string hex512(1024, '0');
  // Many entries sit one step past a limit. The number 281474976710656 is 2 to the power of 48,
  // one more than 48 bits can hold; the serial has 21 characters where 20 fit; the ppid_raw has 25
  // where 24 fit; and a two-byte patch at offset 511 would end at 513 in a page of 512. When a
  // limit changes, its entry here has to move with it.
  const struct {
    // Held as std::string because some entries are joined from pieces at run time, with hex512 or
    // the list of 31 attributes in the middle. Some pairs are duplicates that look different: the
    // volume letters "C" and "c", or one SAS address written with small and with capital hex
    // digits. They must be recognised as the same value.
    std::string json;
    // The part of the error that must appear. It mostly begins with the path to the faulty value,
    // with array positions counted from 0, so "drives[1].number" is the second drive in the list.
    // The case for pending_firmware gives the path alone and leaves the reason open.
    std::string message;
  } cases[] = {
      {R"({"drives": [)", "not valid JSON"},
      {"[]", "must be an object"},
      {R"({"drive": []})", "drive: unknown key"},
      {R"({"drives": {}})", "drives: must be an array"},
      {R"({"drives": [{}]})", "drives[0]: \"number\" is missing"},
      {R"({"drives": [{"number": "0"}]})", "drives[0].number: must be an integer from 0 to 255"},
      {R"({"drives": [{"number": 256}]})", "drives[0].number: must be an integer from 0 to 255"},
      {R"({"drives": [{"number": -1}]})", "drives[0].number: must be an integer from 0 to 255"},
      {R"({"drives": [{"number": 1.5}]})", "drives[0].number: must be an integer from 0 to 255"},
      {R"({"drives": [{"number": 1}, {"number": 1}]})", "drives[1].number: drive 1 is listed twice"},
      {R"({"drives": [{"number": 0, "serial": "123456789012345678901"}]})",
       "drives[0].serial: is longer than 20 characters"},
      {R"({"drives": [{"number": 0, "model": "Varnex €"}]})", "drives[0].model: has a character outside ISO-8859-1"},
      {R"({"drives": [{"number": 0, "sectors": 281474976710656}]})", "drives[0].sectors: must be an integer"},
      {R"({"drives": [{"number": 0, "identify": {"hex": "00zz"}}]})",
       "drives[0].identify.hex: must be hexadecimal digits"},
      {R"({"drives": [{"number": 0, "identify": {"hex": "000"}}]})", "drives[0].identify.hex: must be hexadecimal"},
      {R"({"drives": [{"number": 0, "identify": {"hex": "00"}}]})",
       "drives[0].identify.hex: must hold exactly 512 bytes"},
      {R"({"drives": [{"number": 0, "model": "X", "identify": {"hex": ")" + hex512 + R"("}}]})",
       "drives[0].model: cannot stand beside \"identify.hex\""},
      {R"({"drives": [{"number": 0, "identify": {}}]})", "drives[0].identify: needs either \"hex\" or \"patches\""},
      {R"({"drives": [{"number": 0, "identify": {"patches": [{"offset": 511, "hex": "0000"}]}}]})",
       "drives[0].identify.patches[0].hex: runs past the end of the page"},
      {R"({"drives": [{"number": 0, "routes": ["ata", "nvme"]}]})", "drives[0].routes[1]: must be \"ata\" or \"sat\""},
      {R"({"drives": [{"number": 0, "routes": ["sat", "sat"]}]})", "drives[0].routes[1]: \"sat\" is listed twice"},
      {R"({"drives": [{"number": 0, "faults": {"abort": ["EC"]}}]})", "drives[0].faults.abort[0]: must read like"},
      {R"({"drives": [{"number": 0, "faults": {"power_loss_at_segment": -1}}]})",
       "drives[0].faults.power_loss_at_segment: must be an integer"},
      {R"({"drives": [{"number": 0, "timings": {"segment_ms": -1}}]})",
       "drives[0].timings.segment_ms: must be an integer from 0 to 600000"},
      {R"({"drives": [{"number": 0, "timings": {"activation_ms": 600001}}]})",
       "drives[0].timings.activation_ms: must be an integer from 0 to 600000"},
      {R"({"drives": [{"number": 0, "timings": {"identify_ms": 1.5}}]})",
       "drives[0].timings.identify_ms: must be an integer"},
      {R"({"drives": [{"number": 0, "timings": {"smart_ms": "5"}}]})",
       "drives[0].timings.smart_ms: must be an integer"},
      {R"({"drives": [{"number": 0, "timings": {"segment": 54}}]})", "drives[0].timings.segment: unknown key"},
      {R"({"drives": [{"number": 0, "timings": [54]}]})", "drives[0].timings: must be an object"},
      {R"({"drives": [{"number": 0, "nvme": {"timings": {"standby_ms": 1e3}}}]})",
       "drives[0].nvme.timings.standby_ms: must be an integer"},
      {R"({"drives": [{"number": 0, "nvme": {}, "timings": {}}]})", "drives[0].timings: unknown key"},
      {R"({"scsi_ports": [{"port": 0, "drives": [{"sas_address": "5000c500a1b2c3d4", "timings": {"log_read_ms": -2}}]}]})",
       "scsi_ports[0].drives[0].timings.log_read_ms: must be an integer"},
      {R"({"drives": [{"number": 0, "journal": {}}]})", "drives[0].journal: must be an array"},
      {R"({"battery": {"percent": 101}})", "battery.percent: must be an integer from 0 to 100"},
      {R"({"battery": {}})", "battery: \"percent\" is missing"},
      {R"({"drives": [{"number": 0, "faults": {"timeout": ["0xB0:0xD100"]}}]})",
       "drives[0].faults.timeout[0]: must read like"},
      {R"({"drives": [{"number": 0, "faults": {"timeout_after": {"0xEC": -1}}}]})",
       "drives[0].faults.timeout_after.0xEC: must be an integer from 0 to 65536"},
      {R"({"drives": [{"number": 0, "faults": {"timeout_after": ["0xEC"]}}]})",
       "drives[0].faults.timeout_after: must be an object"},
      {R"({"drives": [{"number": 0, "faults": {"open": "yes"}}]})", "drives[0].faults.open: must be true or false"},
      {R"({"drives": [{"number": 0, "smart": {"attributes": [{"id": 5, "raw": 281474976710656}]}}]})",
       "drives[0].smart.attributes[0].raw: must be an integer from 0 to 281474976710655"},
      {ThirtyOneAttributes(), "drives[0].smart.attributes: holds more than 30 attributes"},
      {R"({"drives": [{"number": 0, "ppid_text": "KR", "ppid_hex": "00"}]})", "drives[0]: give only one of"},
      {R"({"drives": [{"number": 0, "ppid_raw": "RK0PN1234567890ABCDEA00 0"}]})",
       "drives[0].ppid_raw: is longer than 24 characters"},
      {R"({"drives": [{"number": 0, "volumes": ["C"]}], "volumes": [{"letter": "c", "kind": "cdrom"}]})",
       "volumes: drive letter C is used twice"},
      {R"({"drives": [{"number": 0, "volumes": ["CD"]}]})", "drives[0].volumes[0]: must be one drive letter"},
      {R"({"drives": [{"number": 0, "vendor": {"key": 1}}]})", "drives[0].vendor.key: unknown key"},
      {R"({"drives": [{"number": 0, "vendor": {"mode_key": 65536}}]})",
       "drives[0].vendor.mode_key: must be an integer from 0 to 65535"},
      {R"({"drives": [{"number": 0, "vendor": {"read_error_log": [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]]}}]})",
       "drives[0].vendor.read_error_log[0]: holds more than 10 values"},
      {R"({"drives": [{"number": 0, "vendor": {"defects": [{"type": 0, "channel": 1, "die": 0}]}}]})",
       "drives[0].vendor.defects[0]: \"block\" is missing"},
      {R"({"volumes": [{"letter": "F", "drives": [7]}]})", "volumes[0].drives[0]: drive 7 is not listed"},
      {R"({"volumes": [{"letter": "D", "kind": "cdrom", "drives": [0]}]})", "volumes[0].drives: only a disk volume"},
      {R"({"scsi_ports": [{"port": 2, "drives": [{"sas_address": "5000"}]}]})",
       "scsi_ports[0].drives[0].sas_address: must hold exactly 8 bytes"},
      {R"({"scsi_ports": [{"port": 2, "drives": [{"sas_address": "5000c500a1b2c3d4", "faults": {"open": true}}]}]})",
       "scsi_ports[0].drives[0].faults.open: unknown key"},
      {R"({"scsi_ports": [{"port": 2, "drives": [{"sas_address": "5000c500a1b2c3d4"},
                                                  {"sas_address": "5000C500A1B2C3D4"}]}]})",
       "scsi_ports[0].drives[1].sas_address: is listed twice on this port"},
      {R"({"scsi_ports": [{"port": 2, "raid_type": 1, "sets": []}]})", "scsi_ports[0].sets: stands beside"},
      {R"({"scsi_ports": [{"port": 2, "sets": [{"drives": [{"sas_address": "5000c500a1b2c3d4"}]},
                                                {"drives": [{"sas_address": "5000c500a1b2c3d4"}]}]}]})",
       "scsi_ports[0].sets[1].drives[0].sas_address: is listed twice on this port"},
      {R"({"scsi_ports": [{"port": 2, "sets": [{"faults": {"open": true}}]}]})",
       "scsi_ports[0].sets[0].faults.open: unknown key"},
      {R"({"scsi_ports": [{"port": 2, "faults": {"raid_info_error": 0}}]})",
       "scsi_ports[0].faults.raid_info_error: must be an integer from 1 to 65535"},
      {R"({"wmi": {"fails": 1}})", "wmi.fails: must be true or false"},
      {R"({"drives": [{"number": 0, "smart": {"data_hex": ")" + hex512 + R"("}}]})",
       "drives[0].smart: needs both \"data_hex\" and \"thresholds_hex\""},
      {R"({"drives": [{"number": 0, "smart": {"revision": 1, "data_hex": ")" + hex512 + R"(", "thresholds_hex": ")" +
           hex512 + R"("}}]})",
       "drives[0].smart.revision: cannot stand beside the recorded pages"},
      {R"({"drives": [{"number": 0, "volume_text": "/"}]})", "drives[0].volume_text: belongs to a machine captured"},
      {R"({"captured_from": "windows"})", "captured_from: must be \"linux\""},
      {R"({"drives": [{"number": 0, "faults": {"activation_deferred": 1}}]})",
       "drives[0].faults.activation_deferred: must be true or false"},
      {R"({"drives": [{"number": 0, "faults": {"activation_deferred": true, "reverts_on_restart": "yes"}}]})",
       "drives[0].faults.reverts_on_restart: must be true or false"},
      {R"({"drives": [{"number": 0, "faults": {"reverts_on_restart": true}}]})",
       "drives[0].faults.reverts_on_restart: needs \"activation_deferred\": true"},
      {R"({"drives": [{"number": 0, "pending_firmware": "N1550X08X"}]})", "drives[0].pending_firmware: "},
      {R"({"drives": [{"number": 0, "nvme": {"reverts_on_restart": 1}}]})",
       "drives[0].nvme.reverts_on_restart: must be true or false"},
      {R"({"drives": [{"number": 0, "nvme": {"after_reset": {"slot": 3, "firmware": "A"}}}]})",
       "drives[0].nvme.after_reset.slot: must be an integer from 1 to 2"},
      {R"({"drives": [{"number": 0, "nvme": {"after_reset": {"slot": 2}}}]})",
       "drives[0].nvme.after_reset: \"firmware\" is missing"},
      {R"({"comment": 5})", "comment: must be a text"},
      {R"({"drives": [{"number": 0, "faults": {"comment": ["a", "b"]}}]})", "drives[0].faults.comment: must be a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::wstring error;
    // A refused text yields no machine at all, not one with the faulty value left out or set to a
    // default.
    EXPECT_EQ(SimMachine::FromJsonText(c.json, error), nullptr);
    // A search instead of a full comparison, so an entry can leave out the tail of a message, as
    // "must read like" does. On failure the whole error is printed beside the JSON from the trace.
    EXPECT_NE(platform::WideToUtf8(error).find(c.message), std::string::npos) << platform::WideToUtf8(error);
  }
}

// A machine whose root object holds a comment nested levels deep in all (root included).
std::string CommentNestedIn(std::size_t levels) {
  return "{\n \"comment\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + ", \"drives\": []}";
}

TEST(MachineFile, NestingDeeperThanSixtyFourLevelsIsRefusedWhereItStartsBeforeItIsBuilt) {
  // Level 65 is the 64th bracket of the second line: column 12 + 64.
  for (const std::size_t levels : {65, 10000}) {
    // Both depths must give the same place. With 10000 levels the error still names the bracket
    // that opens level 65, which shows that reading stops there and does not go on to the deepest
    // one.
    SCOPED_TRACE(levels);
    std::wstring error;
    EXPECT_EQ(SimMachine::FromJsonText(CommentNestedIn(levels), error), nullptr);
    // Compared in full, because line and column are the point here. A change to the text that
    // CommentNestedIn builds in front of the brackets shifts column 76.
    EXPECT_EQ(platform::WideToUtf8(error), "line 2, column 76: arrays and objects nest more than 64 levels deep");
  }
  // At the limit the text is read, and the check of the comment has the word.
  std::wstring error;
  // 63 brackets and the root make exactly 64 levels, so the depth limit lets the text through. It
  // is still refused, but by the rule that a comment must be a text, and the different message
  // tells the two checks apart.
  EXPECT_EQ(SimMachine::FromJsonText(CommentNestedIn(64), error), nullptr);
  EXPECT_EQ(platform::WideToUtf8(error), "comment: must be a text");
}

// What a parser would pass over without a word: the text after a NUL (a save would drop it)
// and the first value of a key given twice (the second would win). Both are refused where
// they stand.
TEST(MachineFile, ANulOrAKeyGivenTwiceIsRefusedWithItsPlace) {
  using namespace std::string_literals;
  const struct {
    // The entries with a NUL need the s suffix. Built from a plain character pointer, the string
    // would end at the NUL and the parser would get a valid machine.
    std::string json;
    // Columns count from 1. The text {"drives": []} is 14 characters long, so a NUL right behind
    // it is at column 15. For a repeated key the column is that of the closing quote of its second
    // appearance: "serial" spans columns 56 to 63 in the last entry, and 63 is reported.
    const char* message;
  } cases[] = {
      {"{\"drives\": []}\n\0{\"battery\": {\"percent\": 5}}"s,
       "line 2, column 1: a NUL byte; a machine file is text, and nothing after it would be read"},
      {"{\"drives\": []}\0"s, "line 1, column 15: a NUL byte"},
      {R"({"drives": [],
 "drives": [{"number": 0}]})",
       "line 2, column 9: the key \"drives\" is given twice in one object"},
      {R"({"drives": [{"number": 0, "serial": "A", "model": "M", "serial": "B"}]})",
       "line 1, column 63: the key \"serial\" is given twice in one object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::wstring error;
    // Both keys of a repeated pair can be valid by themselves, as the two serials are, so the
    // refusal has to come from the repetition.
    EXPECT_EQ(SimMachine::FromJsonText(c.json, error), nullptr);
    EXPECT_NE(platform::WideToUtf8(error).find(c.message), std::string::npos) << platform::WideToUtf8(error);
  }
  // The same key in two objects is no repetition.
  std::wstring error;
  // The key "number" appears twice in this text, but in two drive objects, so the keys already
  // seen have to be tracked for each object separately.
  EXPECT_NE(SimMachine::FromJsonText(R"({"drives": [{"number": 0}, {"number": 1}]})", error), nullptr)
      << platform::WideToUtf8(error);
}

TEST(MachineFile, TheDeepestDescriptionTheFormatHasLoadsAndSavesAtTheSameSize) {
  // Eight levels counting the root, far below the limit of 64, so a machine file with real content
  // does not come near it.
  const std::string text = R"({"scsi_ports": [{"port": 2, "drives": [{"sas_address": "5000c500a1b2c3d4",
    "identify": {"patches": [{"offset": 46, "hex": "4e31", "comment": "firmware field"}]}}]}]})";
  std::wstring error;
  const auto machine = SimMachine::FromJsonText(text, error);
  ASSERT_NE(machine, nullptr) << platform::WideToUtf8(error);
  const std::string saved = machine->ToJson();
  // The bounds are loose because spacing may differ between the text and its saved form. They
  // still catch a patch lost together with much of the text, or one saved as a whole page: 1024
  // hex digits alone are more than twice this text.
  EXPECT_GT(saved.size(), text.size() / 2);
  EXPECT_LT(saved.size(), text.size() * 2);
}

TEST(MachineFile, AMissingFileIsNamedInTheError) {
  std::wstring error;
  EXPECT_EQ(SimMachine::FromFile(L"/nonexistent/machine.json", error), nullptr);
  // The error begins with the path as it was given, so a user can tell which file is meant.
  EXPECT_EQ(error, L"/nonexistent/machine.json: cannot be read");
}

class SavedMachine : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so no files stay behind. If the directory was not created,
  // remove_all finds nothing and that is no error.
  ~SavedMachine() override { std::filesystem::remove_all(directory_); }

  // This only forms a name; the test creates the directory itself. The random number keeps test
  // runs at the same time from sharing a directory and deleting each other's files.
  std::filesystem::path directory_ =
      std::filesystem::temp_directory_path() / ("flox-machine-" + std::to_string(std::random_device()()));
};

// Drive 1 carries a patch over its firmware field: after an update its description can
// only be kept as the whole page.
constexpr const char* kBeforeRun = R"({
  "comment": "two M.2 drives before an update",
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "A", "firmware": "N1550X07",
     "sectors": 1000215216, "form_factor": 7, "ppid_text": "KR0PN1234567890ABCDEA00 ", "volumes": ["C"]},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "B", "firmware": "N1550X07", "form_factor": 7,
     "identify": {"patches": [{"offset": 46, "hex": "4e31"}]}, "ppid_hex": "00ff"},
    {"number": 2, "present": false}
  ]
})";

// Runs in two halves. The inner block updates both drives, writes a new PPID to drive 0, copies
// out the resulting pages and saves; its fixture is gone when the block ends. The second half sees
// the file alone and compares what it loads with those copies.
TEST_F(SavedMachine, ASavedMachineLoadsWithTheNewFirmwareAndPpidAndEverythingElseAsItWas) {
  std::filesystem::create_directories(directory_);
  const std::wstring path = (directory_ / "after.json").wstring();
  // Declared outside the block so that the copies outlive the fixture they are taken from.
  platform::sim::SectorPage identify0 {}, identify1 {}, ppid0 {};
  {
    SimMachineFixture fixture(kBeforeRun);
    const auto image = platform::BuiltInResources().FindResource(136, L"FWBinary");
    for (const wchar_t* drive : {L"\\\\.\\PhysicalDrive0", L"\\\\.\\PhysicalDrive1"}) {
      OpenDevice device(fixture.storage(), drive);
      // Gives the same segments as rounding up to blocks first: offset 2816 is still inside the
      // image, and offset 2944 would start past its end.
      for (std::uint32_t offset = 0; offset * 512 < image.size(); offset += 128) {
        AtaCall segment = DownloadCall(image.data(), image.size(), offset, 128);
        // Cuts the call, first built for 128 blocks, to what remains: 2849 - 2816 = 33 for the
        // last segment. The value is at most 128, so it fits in the eight bits.
        segment.count = static_cast<std::uint8_t>(std::min<std::size_t>(128, (image.size() + 511) / 512 - offset));
        // The data has to shrink with the count, or the last call would carry 65536 bytes while
        // announcing 33 blocks, which are 16896 bytes.
        segment.data.resize(std::size_t {segment.count} * 512);
        ASSERT_EQ(SendAta(fixture.storage(), device.get(), segment).status, 0x50);
      }
    }
    std::vector<std::uint8_t> page(512, 0);
    // The 24 characters are written with each pair swapped: RK P0 1N stands for KR 0P N1. The
    // saved description is expected to show them in reading order, as ppid_text ending in "A02 ".
    const std::string ppid = "RKP01N32547698A0CBED0A 2";
    // Copies the characters without a terminator; the rest of the 512 bytes stays zero.
    std::copy(ppid.begin(), ppid.end(), page.begin());
    OpenDevice drive0(fixture.storage(), L"\\\\.\\PhysicalDrive0");
    AtaCall write = WriteLogCall(page);
    ASSERT_EQ(SendAta(fixture.storage(), drive0.get(), write).status, 0x50);

    // Taken after the updates and the log write, so these pages hold the state that the file has
    // to bring back.
    identify0 = fixture.machine().Drive(0)->identify();
    identify1 = fixture.machine().Drive(1)->identify();
    ppid0 = *fixture.machine().Drive(0)->ppidPage();
    // Makes sure that drive 1 was really updated. Without a new revision over its patched field,
    // the later comparison of its page would not test the difficult case.
    ASSERT_EQ(fixture.machine().Drive(1)->firmwareRevision(), "N1550X08");
    std::wstring error;
    ASSERT_TRUE(fixture.machine().Save(path, error)) << platform::WideToUtf8(error);
  }

  std::wstring error;
  const auto reloaded = SimMachine::FromFile(path, error);
  ASSERT_NE(reloaded, nullptr) << platform::WideToUtf8(error);
  EXPECT_EQ(reloaded->Drive(0)->firmwareRevision(), "N1550X08");
  // Compares the full page, so a wrong checksum or a lost patch shows up as well as a wrong
  // revision.
  EXPECT_EQ(reloaded->Drive(0)->identify(), identify0);
  EXPECT_EQ(*reloaded->Drive(0)->ppidPage(), ppid0);
  EXPECT_EQ(reloaded->Drive(1)->identify(), identify1);
  // The description gave the two bytes 00 and ff, so index 1 must be 0xFF. No test step writes
  // this page, which makes it a check on data that passes through untouched.
  EXPECT_EQ((*reloaded->Drive(1)->ppidPage())[1], 0xFF);
  // The missing drive has to stay in the file as a listed drive that is not present, and must not
  // be dropped on saving.
  EXPECT_FALSE(reloaded->FindDrive(2)->present);
  // Volume C was described inside drive 0, and after loading it has to point back at that drive
  // number.
  EXPECT_EQ(reloaded->FindVolume(L'C')->drives, std::vector<int> {0});

  // Made from the loaded machine, not the first one, so these checks also cover what loading kept,
  // such as the comment.
  const std::string text = reloaded->ToJson();
  EXPECT_NE(text.find(R"("comment": "two M.2 drives before an update")"), std::string::npos);
  EXPECT_NE(text.find(R"("firmware": "N1550X08")"), std::string::npos);
  // The PPID arrived as a raw page, yet it goes back to the readable form that the description
  // used.
  EXPECT_NE(text.find(R"("ppid_text": "KR0PN1234567890ABCDEA02 ")"), std::string::npos);
  // A PPID given in hex stays in hex, at its original length of two bytes and without the padding
  // of the page.
  EXPECT_NE(text.find(R"("ppid_hex": "00ff")"), std::string::npos);
  const auto again = SimMachine::FromJsonText(text, error);
  ASSERT_NE(again, nullptr);
  // Loading and saving once more must reproduce the text exactly, so repeated saves cannot slowly
  // alter a machine file.
  EXPECT_EQ(again->ToJson(), text) << "saving an unchanged machine changes nothing";
}

}  // namespace
}  // namespace flox::testing
