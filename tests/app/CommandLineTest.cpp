// The command line: "/s", "/log=" and "/l=" as the tool reads them, and the options of the
// Linux programs around them.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "app/LaunchOptions.h"
#include "log/LogFile.h"

namespace flox {
namespace {

struct CommandLineCase {
  const wchar_t* commandLine;
  bool silent;
  const wchar_t* logPath;  // with "DEFAULT" for the path beside the program
};

class CommandLineRules : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRules, SilentModeAndLogPathFollowTheTokens) {
  const CommandLineCase& line = GetParam();
  const std::wstring defaultPath = L"/opt/flox/VARNEX.txt";
  const std::wstring expected = std::wstring(line.logPath) == L"DEFAULT" ? defaultPath : line.logPath;
  EXPECT_EQ(HasSilentOption(line.commandLine), line.silent) << line.commandLine;
  EXPECT_EQ(LogFilePathFromCommandLine(line.commandLine, defaultPath), expected) << line.commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, CommandLineRules,
    ::testing::Values(
        CommandLineCase {L"", false, L"DEFAULT"}, CommandLineCase {L"/s", true, L"DEFAULT"},
        CommandLineCase {L"/S", true, L"DEFAULT"},
        CommandLineCase {L"/s/log=x", false, L"DEFAULT"},  // neither "/s" nor an option
        CommandLineCase {L"x /s", true, L"DEFAULT"}, CommandLineCase {L"/silent", false, L"DEFAULT"},
        CommandLineCase {L"/log=D:\\logs\\a.txt", false, L"D:\\logs\\a.txt"},
        CommandLineCase {L"/LOG=D:\\a.txt", false, L"DEFAULT"}, CommandLineCase {L"/l=D:\\a.txt", false, L"D:\\a.txt"},
        CommandLineCase {L"/L=D:\\a.txt", false, L"DEFAULT"}, CommandLineCase {L"x/log=D:\\a.txt", false, L"DEFAULT"},
        CommandLineCase {L"/log=\"D:\\x.txt\"", false, L"D:\\x.txt"}, CommandLineCase {L"/log=a=b", false, L"a"},
        CommandLineCase {L"/log= /l=D:\\b.txt", false, L"D:\\b.txt"},
        CommandLineCase {L"/l=D:\\a.txt /log=D:\\b.txt", false, L"D:\\a.txt"},
        CommandLineCase {L"/log=D:\\a.txt /log=", false, L"D:\\a.txt"},
        CommandLineCase {L"/log=\"\" /s", true, L"DEFAULT"},  // only quotes: no file named
        CommandLineCase {L"/s  /log=b.txt", true, L"b.txt"},  // two spaces: an empty token
        CommandLineCase {L"/log=/var/log/flox.txt /S", true, L"/var/log/flox.txt"}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

TEST(ParallelOption, IsTheWholeTokenInAnyLetterCase) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"/parallel", true},    {L"/PARALLEL", true},    {L"/s /Parallel /log=a.txt", true},
      {L"/parallel=1", false}, {L"/parallel/s", false}, {L"x/parallel", false},
      {L"/par", false},        {L"/p", false},          {L"", false},
  };
  for (const auto& [line, parallel] : cases) EXPECT_EQ(HasParallelOption(line), parallel) << line;
  EXPECT_FALSE(HasSilentOption(L"/parallel"));  // it does not make a run unattended
}

TEST(CommandLine, TheDefaultLogFileIsVarnexTxtBesideTheProgram) {
  const std::wstring path = DefaultLogFilePath();
  EXPECT_TRUE(path.ends_with(L"/VARNEX.txt")) << path;
  EXPECT_EQ(path.substr(0, path.size() - 11), GetModuleDirectory());
}

TEST(CommandLine, AnInstalledProgramLogsIntoTheSystemLogFolderAnyOtherBesideItself) {
  // The change history is placed by the same rule as the log, in the system's state folder.
  struct Case {
    const wchar_t* directory;
    const wchar_t* log;
    const wchar_t* history;
  };
  const Case cases[] = {
      {L"/usr/bin", L"/var/log/flox/VARNEX.txt", L"/var/lib/flox/history.jsonl"},
      {L"/usr/sbin", L"/var/log/flox/VARNEX.txt", L"/var/lib/flox/history.jsonl"},
      {L"/usr/local/bin", L"/var/log/flox/VARNEX.txt", L"/var/lib/flox/history.jsonl"},
      {L"/bin", L"/var/log/flox/VARNEX.txt", L"/var/lib/flox/history.jsonl"},
      {L"/opt/flox", L"/opt/flox/VARNEX.txt", L"/opt/flox/history.jsonl"},
      {L"/usr/bin/tools", L"/usr/bin/tools/VARNEX.txt", L"/usr/bin/tools/history.jsonl"},
      {L"/home/ana/usr/bin", L"/home/ana/usr/bin/VARNEX.txt", L"/home/ana/usr/bin/history.jsonl"},
      {L"/media/stick", L"/media/stick/VARNEX.txt", L"/media/stick/history.jsonl"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultLogFilePathFor(c.directory), c.log) << c.directory;
    EXPECT_EQ(DefaultHistoryFilePathFor(c.directory), c.history) << c.directory;
  }
  // The option still wins over the system log folder.
  EXPECT_EQ(LogFilePathFromCommandLine(L"/s /log=/tmp/a.txt", DefaultLogFilePathFor(L"/usr/bin")), L"/tmp/a.txt");
}

TEST(CommandLine, SplitArgumentsAreJoinedWithSingleSpaces) {
  EXPECT_EQ(JoinArguments({L"/s", L"/log=a.txt", L"--simulate=m.json"}), L"/s /log=a.txt --simulate=m.json");
  EXPECT_EQ(JoinArguments({}), L"");
  // Joined into one string, an argument holding a space is split again: the programs keep
  // their arguments as tokens instead (CommandLineTokens::FromArguments).
  EXPECT_EQ(SplitCommandLine(JoinArguments({L"/log=my logs/a.txt"})).size(), 2u);
}

TEST(LaunchOptions, MachineOptionsAreReadAndTheWholeLineIsKept) {
  const LaunchOptions options =
      ParseLaunchOptions({L"/s", L"--simulate=m.json", L"--save-machine=out.json", L"/other"});
  EXPECT_EQ(options.CommandLine, L"/s --simulate=m.json --save-machine=out.json /other");
  EXPECT_EQ(options.SimulateFile, L"m.json");
  EXPECT_EQ(options.SaveMachineFile, L"out.json");
  EXPECT_TRUE(options.Error.empty());
  EXPECT_FALSE(options.Help);
}

TEST(LaunchOptions, AMachineOptionWithoutItsFileIsAnErrorOfItsOwn) {
  for (const wchar_t* argument : {L"--simulate", L"--simulate=", L"--save-machine"}) {
    const std::wstring error = ParseLaunchOptions({argument}).Error;
    EXPECT_NE(error.find(L"needs a file"), std::wstring::npos) << argument;
  }
}

struct ArgumentCase {
  std::vector<std::wstring> arguments;
  const wchar_t* unknown;  // the argument the error names; nullptr: no error
};

// A mistyped option must never let the program go on to the drives of this computer; the
// tool's own "/" tokens keep their rule of passing over what they do not know.
TEST(LaunchOptions, AnArgumentBeginningWithADashThatNoSideKnowsIsAnError) {
  const std::wstring_view screenshots[] = {L"--screenshots"};
  const ArgumentCase cases[] = {
      {{L"--simulte=machines/demo.json"}, L"--simulte=machines/demo.json"},
      {{L"--frobnicate"}, L"--frobnicate"},
      {{L"/s", L"-x"}, L"-x"},
      {{L"-"}, L"-"},
      {{L"--simulated-thing"}, L"--simulated-thing"},
      {{L"--HELP"}, L"--HELP"},
      {{L"--screenshots=shots"}, L"--screenshots=shots"},  // not a front end's option here
      {{L"--frobnicate", L"--other"}, L"--frobnicate"},    // the first one is named
      {{L"/frobnicate", L"/S", L"/LOG=x", L"x-y"}, nullptr},
      {{L"-h"}, nullptr},
      {{L"--help", L"--version"}, nullptr},
  };
  for (const ArgumentCase& c : cases) {
    const std::wstring error = ParseLaunchOptions(c.arguments).Error;
    if (c.unknown == nullptr) {
      EXPECT_EQ(error, L"") << c.arguments.front();
    } else {
      EXPECT_EQ(error, L"unknown option " + std::wstring(c.unknown) + L" (see --help)") << c.unknown;
    }
  }
  EXPECT_TRUE(ParseLaunchOptions({L"--screenshots=shots"}, screenshots).Error.empty());
  EXPECT_FALSE(ParseLaunchOptions({L"--screenshots"}, screenshots).Error.empty());
  EXPECT_TRUE(ParseLaunchOptions({L"-h"}).Help);
}

TEST(LaunchOptions, SavingNeedsASimulatedMachine) {
  EXPECT_FALSE(ParseLaunchOptions({L"--save-machine=out.json"}).Error.empty());
}

// --fast only ever takes time out of simulated drives; on the drives of this computer it
// changes nothing, so a script may pass it either way.
TEST(LaunchOptions, FastIsReadWithOrWithoutASimulatedMachine) {
  EXPECT_TRUE(ParseLaunchOptions({L"--simulate=m.json", L"--fast"}).Fast);
  const LaunchOptions alone = ParseLaunchOptions({L"/s", L"--fast"});
  EXPECT_TRUE(alone.Fast);
  EXPECT_EQ(alone.Error, L"");
  EXPECT_FALSE(ParseLaunchOptions({L"--simulate=m.json"}).Fast);
}

TEST(LaunchOptions, ACaptureIsOfThisComputerAndOnlyACaptureIsAnonymized) {
  const LaunchOptions capture = ParseLaunchOptions({L"--capture-machine=cap.json", L"--anonymize"});
  EXPECT_EQ(capture.CaptureMachineFile, L"cap.json");
  EXPECT_TRUE(capture.Anonymize);
  EXPECT_EQ(capture.Error, L"");
  EXPECT_NE(ParseLaunchOptions({L"--capture-machine"}).Error.find(L"needs a file"), std::wstring::npos);
  EXPECT_NE(ParseLaunchOptions({L"--capture-machine=c.json", L"--simulate=m.json"}).Error, L"");
  EXPECT_NE(ParseLaunchOptions({L"/s", L"--anonymize"}).Error, L"");
}

TEST(CommandLine, TheReportFileIsTheFirstReportTokenThatNamesOne) {
  EXPECT_EQ(ReportFilePathFromCommandLine(L"/s /log=a.txt"), L"");
  EXPECT_EQ(ReportFilePathFromCommandLine(L"/report=/tmp/r.json /s"), L"/tmp/r.json");
  EXPECT_EQ(ReportFilePathFromCommandLine(L"/report= /report=\"b=c.json\" /report=d.json"), L"b=c.json");
  EXPECT_EQ(ReportFilePathFromCommandLine(L"/REPORT=x.json x/report=y.json"), L"");
}

// The programs get their arguments split by the caller's quoting: a path with a space names
// that path, never the file before the space.
TEST(LaunchOptions, AnArgumentIsOneTokenWholeSpacesAndAll) {
  const LaunchOptions options =
      ParseLaunchOptions({L"/s", L"/report=/home/me/my dir/run.json", L"/log=/home/me/my logs/a.txt"});
  EXPECT_TRUE(options.Error.empty());
  EXPECT_TRUE(HasSilentOption(options.CommandLine));
  EXPECT_EQ(ReportFilePathFromCommandLine(options.CommandLine), L"/home/me/my dir/run.json");
  EXPECT_EQ(LogFilePathFromCommandLine(options.CommandLine, L"d.txt"), L"/home/me/my logs/a.txt");
  // One argument holding "/s /log=x" is neither the switch nor the option.
  const LaunchOptions joined = ParseLaunchOptions({L"/s /log=x"});
  EXPECT_FALSE(HasSilentOption(joined.CommandLine));
  EXPECT_EQ(LogFilePathFromCommandLine(joined.CommandLine, L"d.txt"), L"d.txt");
}

// What a one-string command line leaves of a quoted path with a space is refused, not cut.
TEST(LaunchOptions, AFileValueCutAtASpaceIsRefused) {
  for (const std::vector<std::wstring>& arguments :
       {std::vector<std::wstring> {L"/log=\"C:\\my", L"logs\\a.txt\""},
        std::vector<std::wstring> {L"/report=\"/home/me/my", L"dir/run.json\""}}) {
    const std::wstring error = ParseLaunchOptions(arguments).Error;
    EXPECT_NE(error.find(L"does not close"), std::wstring::npos) << error;
  }
  EXPECT_EQ(CutFileValueProblem(L"/log=\"C:\\a.txt\" /report=r.json /other\""), L"");
  EXPECT_EQ(ParseLaunchOptions({L"/log=\"C:\\my logs\\a.txt\""}).Error, L"");
}

TEST(LaunchOptions, HelpNamesTheExitCodesAndTheStatusAShellSees) {
  EXPECT_TRUE(ParseLaunchOptions({L"--help"}).Help);
  EXPECT_TRUE(ParseLaunchOptions({L"--version"}).Version);
  const std::wstring help = HelpText(L"flox");
  for (const wchar_t* text :
       {L"3000", L"184", L"/log=FILE", L"/report=FILE", L"--simulate=FILE", L"--save-machine=FILE",
        L"--capture-machine=FILE", L"--anonymize", L"--verify", L"--history", L"waiting_for_power_cycle"}) {
    EXPECT_NE(help.find(text), std::wstring::npos) << text;
  }
  EXPECT_NE(VersionText(L"flox").find(L"V1.0.4"), std::wstring::npos);
}

// --verify and --history only read: what would shape an update run beside them is refused
// rather than ignored.
TEST(LaunchOptions, VerifyAndHistoryTakeOnlyWhatAReadingRunUses) {
  EXPECT_TRUE(ParseLaunchOptions({L"/VERIFY"}).Verify);
  const LaunchOptions verify =
      ParseLaunchOptions({L"/s", L"--verify", L"/report=r.json", L"--history-file=h.jsonl", L"--simulate=m.json"});
  EXPECT_TRUE(verify.Verify);
  EXPECT_EQ(verify.Error, L"");
  EXPECT_EQ(ParseLaunchOptions({L"--verify", L"--no-history"}).Error, L"");
  const LaunchOptions history = ParseLaunchOptions({L"--history", L"--json"});
  EXPECT_TRUE(history.History && history.Json);
  EXPECT_EQ(history.Error, L"");
  for (const std::vector<std::wstring>& refused :
       std::vector<std::vector<std::wstring>> {{L"--json"},
                                               {L"--verify", L"--history"},
                                               {L"--history", L"--no-history"},
                                               {L"--verify", L"--dry-run"},
                                               {L"--verify", L"/parallel"},
                                               {L"--history", L"--skip-current"},
                                               {L"--verify", L"--capture-machine=c.json"}}) {
    EXPECT_NE(ParseLaunchOptions(refused).Error, L"") << refused.back();
  }
}

}  // namespace
}  // namespace flox
