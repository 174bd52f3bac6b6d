// Where flox-service's exports go: the file OUT names, through the one whole-file writer,
// for the exports that also have a file of their own name (fw-params, dev-info, backup,
// vth); and how a number on its command line is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/ExportFile.h"
#include "frontends/service/ServiceFixture.h"
#include "service/CommandLineNumber.h"

namespace flox {
namespace {

using testing::ProgramRun;

class ExportPaths : public testing::ServiceFixture {
 protected:
  // flox-service on a copy of tests/frontends/machines/service-mixed.json: a QX301 as drive
  // 0, a QX211 as drive 1.
  ProgramRun Run(std::vector<std::string> arguments) {
    const std::string machine = program.folder() / "service-mixed.json";
    if (!std::filesystem::exists(machine)) program.CopyMachine("service-mixed.json");
    arguments.insert(arguments.begin(), {"--simulate=" + machine, "--fast", LogOption()});
    return program.Run(arguments);
  }
};

TEST_F(ExportPaths, TheExportsWithADefaultNameWriteTheFileOutNames) {
  const struct {
    std::vector<std::string> arguments;  // the output file is added last
    const char* file;
    std::string start;  // what the file begins with
  } cases[] = {
      {{"--drive=1", "fw-params"}, "fw.csv", "INDEX,NAME,VALUE(Dec)\r\n0,"},
      {{"--drive=1", "dev-info"}, "dev.csv", "INDEX,NAME,VALUE(Dec)\r\n0,"},
      {{"--drive=1", "backup"}, "b.csv", "PhyDiskNum,1\r\nModelName,\"Varnex QX211 SATA 256GB\"\r\n"},
      {{"--drive=0", "vth", "--blocks=0-0", "--word-lines=0-1"}, "vth.csv", "CH,CE,LUN,Block,Vt[V],Bias,"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(Out(c.file));
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << c.file << '\n' << run.err;
    EXPECT_TRUE(run.out.ends_with("Wrote " + Out(c.file) + "\n")) << run.out;
    EXPECT_TRUE(Read(Out(c.file)).starts_with(c.start)) << c.file << '\n' << Read(Out(c.file)).substr(0, 80);
  }
}

// OUT goes through the writer every export uses: a link planted under its name is not
// followed, and a folder that is not there is refused before the drive is asked.
TEST_F(ExportPaths, AnOutputFileIsCheckedAndWrittenAsEveryExportIs) {
  const std::filesystem::path victim = program.folder() / "victim.txt";
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, Out("link.csv"));
  ProgramRun run = Run({"--drive=1", "backup", Out("link.csv")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("the backup failed on drive 1"), std::string::npos) << run.err;
  EXPECT_EQ(Read(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(Out("link.csv")));

  run = Run({"--drive=1", "fw-params", Out("no-such-folder/fw.csv")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "flox-service: " + Out("no-such-folder/fw.csv") + ": its folder does not exist\n");
  run = Run({"--drive=1", "dev-info", Out("a.csv"), Out("b.csv")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: flox-service --drive=N dev-info [OUT]"), std::string::npos) << run.err;
}

// Without OUT an export keeps its own name: beside the program, or, for a program of the
// system's program folders, in the folder it was started in, never in /usr/bin.
TEST(DefaultExportPath, BesideTheProgramUnlessItIsInstalled) {
  EXPECT_EQ(diagnostics::DefaultExportPathFor(L"/usr/bin", L"1_Backup.csv"), L"1_Backup.csv");
  EXPECT_EQ(diagnostics::DefaultExportPathFor(L"/usr/local/sbin", L"Temp_FWParam.csv"), L"Temp_FWParam.csv");
  EXPECT_EQ(diagnostics::DefaultExportPathFor(L"/home/tech/flox", L"1_Backup.csv"), L"/home/tech/flox/1_Backup.csv");
}

// One reading of a number for every option and argument: decimal, or 0x hexadecimal.
TEST(CommandLineNumber, IsDecimalOrHexadecimalAndNothingElse) {
  const struct {
    const wchar_t* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {L"0", 0},
      {L"010", 10},
      {L"0x1F", 31},
      {L"0XfF", 255},
      {L"4294967295", 4294967295u},
      {L"0xFFFFFFFF", 4294967295u},
      {L"4294967296", std::nullopt},
      {L"0x100000000", std::nullopt},
      {L"", std::nullopt},
      {L"0x", std::nullopt},
      {L"-1", std::nullopt},
      {L"+1", std::nullopt},
      {L" 1", std::nullopt},
      {L"1 ", std::nullopt},
      {L"0x-1", std::nullopt},
      {L"1e3", std::nullopt},
      {L"0b1", std::nullopt},
      {L"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service::ParseNumber(c.text, 0xFFFFFFFFu), c.value) << ::testing::PrintToString(std::wstring(c.text));
  }
  std::int32_t value = 7;
  EXPECT_FALSE(service::ParseNumber(L"2147483648", value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(service::ParseNumber(L"0x7FFFFFFF", value));
  EXPECT_EQ(value, 2147483647);
}

TEST_F(ExportPaths, ANumberOnTheCommandLineIsReadTheSameEverywhere) {
  ProgramRun run = Run({"--drive=0x0", "uart", "0x0", "1", Out("uart.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string> {"--drive=1", "defects", "--type=-1", Out("d.csv")},
        std::vector<std::string> {"--drive=1", "defects", "--type=0x", Out("d.csv")},
        std::vector<std::string> {"--drive=0", "uart", "+0", "1", Out("u.txt")},
        std::vector<std::string> {"--drive=0", "vth", "--blocks=0-0", "--word-lines=0-1", "--step=-1"}}) {
    run = Run(arguments);
    EXPECT_EQ(run.status, 2) << arguments[1] << ' ' << arguments[2] << '\n' << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Out("d.csv")));
}

}  // namespace
}  // namespace flox
