/*
 * Turns the program's arguments into a LaunchOptions and builds the help and version texts.
 * ParseLaunchOptions goes through the arguments once, setting flags and file names, then tests the
 * combinations; VerifyOrHistoryProblem holds the tests around --verify, --history and --json.
 * Nothing is printed here: a problem is left as text in options.Error, and the tests after the
 * loop run only while it is empty, so the caller gets one message. The arguments are also kept as
 * CommandLine, from which the run mode, /parallel, /s and the log and report paths are read
 * separately.
 */
#include "app/LaunchOptions.h"

#include "app/CommandLine.h"
#include "app/RunMode.h"
#include "app/StringTable.h"
#include "log/Format.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

// These names carry no equals sign: FileOption compares the name first and then judges what
// follows, which lets it tell a missing file from another option.
constexpr std::wstring_view kSimulate = L"--simulate";
constexpr std::wstring_view kSaveMachine = L"--save-machine";
constexpr std::wstring_view kCaptureMachine = L"--capture-machine";
constexpr std::wstring_view kHistoryFile = L"--history-file";
constexpr std::wstring_view kHistoryFileSlash = L"/history-file";

// The FILE of "--name=FILE"; nothing when the argument is another one. A known name
// without a file is an error rather than an unknown option: ignoring "--simulate" alone
// would put the real drives where the simulated machine was meant.
std::optional<std::wstring> FileOption(std::wstring_view argument, std::wstring_view name, std::wstring& error) {
  if (!argument.starts_with(name)) return std::nullopt;
  const std::wstring_view rest = argument.substr(name.size());
  // Both "--simulate" and "--simulate=" end here. The caller gets nothing back and goes on down
  // its chain of branches, but the error now set keeps the last branch from replacing it with the
  // unknown-option text.
  if (rest.empty() || rest == L"=") {
    error = FormatText(L"%s needs a file: %s=FILE", name, name);
    return std::nullopt;
  }
  // For "--simulated=x" the rest is "d=x": not the option asked for, so the later branches get
  // their turn and no error is set here.
  if (rest.front() != L'=') return std::nullopt;  // another option that starts alike
  return std::wstring(rest.substr(1));
}

// Tells whether the argument is one the calling front end has named as its own; only the form
// name=value counts. With "--port" among the names, "--port=1" matches, while "--port" and
// "--ports=1" do not and can be reported as unknown.
bool IsFrontEndOption(std::wstring_view argument, std::span<const std::wstring_view> names) {
  for (const std::wstring_view name : names) {
    if (argument.starts_with(name) && argument.substr(name.size()).starts_with(L'=')) return true;
  }
  return false;
}

// What stands against --verify or --history among the other options: both only read, so
// an option that shapes an update run would be silently ignored, and a person who wrote it
// meant something else.
std::wstring VerifyOrHistoryProblem(const LaunchOptions& options) {
  // Tested ahead of the early return below, since --json is refused in an ordinary update run too.
  // "--verify --json" also ends here.
  if (options.Json && !options.History) return L"--json belongs to --history";
  if (options.Verify && options.History) return L"--verify and --history are two commands: give one of them";
  if (options.History && options.NoHistory)
    return L"--history reads the change history and cannot go with --no-history";
  const bool checkOnly = options.Verify || options.History;
  if (checkOnly && options.CaptureMachineFile) {
    return L"--capture-machine cannot go with --verify or --history";
  }
  if (!checkOnly) return {};
  // From here on exactly one of the two commands is given, as having both was refused above. That
  // is why the message can choose its name from Verify alone.
  const RunMode mode = RunModeFromCommandLine(options.CommandLine);
  if (mode.dryRun || mode.skipCurrent || HasParallelOption(options.CommandLine)) {
    return FormatText(L"%s only reads; --dry-run, --skip-current and /parallel belong to an update run",
                      options.Verify ? L"--verify" : L"--history");
  }
  return {};
}

}  // namespace

// Returns options even for unusable arguments, so the caller has to look at Error before acting on
// the rest. The order of the flags does not matter, because relations between them are tested only
// after the loop. When a file option is repeated the last one stands: "--simulate=a --simulate=b"
// leaves b.
LaunchOptions ParseLaunchOptions(const std::vector<std::wstring>& arguments,
                                 std::span<const std::wstring_view> frontEndOptions) {
  LaunchOptions options;
  options.CommandLine = CommandLineTokens::FromArguments(arguments);
  for (const std::wstring& argument : arguments) {
    if (argument == L"--help" || argument == L"-h") {
      // Help and version do not end the loop, so Help can be set together with an Error, as for
      // "--help --simulate"; the caller decides which comes first.
      options.Help = true;
    } else if (argument == L"--version") {
      options.Version = true;
    } else if (argument == L"--journal") {
      options.SaveJournal = true;
    } else if (argument == L"--fast") {
      options.Fast = true;
    } else if (auto file = FileOption(argument, kSimulate, options.Error)) {
      options.SimulateFile = std::move(file);
    } else if (auto file = FileOption(argument, kSaveMachine, options.Error)) {
      options.SaveMachineFile = std::move(file);
    } else if (auto file = FileOption(argument, kCaptureMachine, options.Error)) {
      options.CaptureMachineFile = std::move(file);
    } else if (auto file = FileOption(argument, kHistoryFile, options.Error)) {
      options.HistoryFile = std::move(file);
    } else if (auto file = FileOption(argument, kHistoryFileSlash, options.Error)) {
      options.HistoryFile = std::move(file);
    } else if (argument == L"--no-history" || argument == L"/no-history") {
      options.NoHistory = true;
    } else if (argument == L"--verify" || platform::EqualsIgnoringCase(argument, L"/verify")) {
      // Only the slash form ignores letter case: /VERIFY sets this, --VERIFY does not.
      options.Verify = true;
    } else if (argument == L"--history") {
      options.History = true;
    } else if (argument == L"--json") {
      options.Json = true;
    } else if (IsRunModeOption(argument) || IsLogOption(argument)) {
      // The window reads them from the command line (RunModeFromCommandLine,
      // LogFilePathFromCommandLine).
    } else if (argument == L"--anonymize") {
      options.Anonymize = true;
    } else if (argument.starts_with(L'-') && options.Error.empty() && !IsFrontEndOption(argument, frontEndOptions)) {
      // Reached by arguments with a leading dash that no branch above took. Others, such as "/s"
      // or a plain word, get no message here. An error that is already set is kept.
      options.Error = FormatText(L"unknown option %s (see --help)", argument);
    }
  }
  // The tests from here on first ask for an empty Error, so the earliest failing one in this order
  // gives the message, and a problem found in the loop outranks a bad combination.
  if (options.Error.empty()) options.Error = CutFileValueProblem(options.CommandLine);
  if (options.Error.empty() && options.SaveMachineFile && !options.SimulateFile) {
    options.Error = L"--save-machine needs --simulate: only a simulated machine can be saved";
  }
  // Together with the test above this makes --journal depend on --simulate as well: "--journal
  // --save-machine=m" is refused for the missing --simulate, "--simulate=s --journal" for the
  // missing --save-machine.
  if (options.Error.empty() && options.SaveJournal && !options.SaveMachineFile) {
    options.Error = L"--journal needs --save-machine: the journal is kept in the saved machine";
  }
  // This also settles --capture-machine with --save-machine, which has no test of its own: without
  // --simulate the pair fails the --save-machine test, with it this one.
  if (options.Error.empty() && options.CaptureMachineFile && options.SimulateFile) {
    options.Error = L"--capture-machine records the drives of this computer and cannot go with --simulate";
  }
  // HistoryWriter lets NoHistory win, so with both given the named file would stay unwritten
  // without a word.
  if (options.Error.empty() && options.NoHistory && options.HistoryFile) {
    options.Error = L"--no-history and --history-file= contradict each other: give one of them";
  }
  if (options.Error.empty() && options.Anonymize && !options.CaptureMachineFile) {
    options.Error = L"--anonymize belongs to --capture-machine";
  }
  if (options.Error.empty()) options.Error = VerifyOrHistoryProblem(options);
  return options;
}

// The format takes six values in order: the program name once for each of the four usage forms,
// then title and version for the line that says what the program does. A usage form added there
// needs one more programName ahead of the title. Option names, defaults and exit codes are written
// out as plain text, so a change to one of them in the code has to be repeated here. The 184 a
// shell sees is 3000 - 11 * 256 = 3000 - 2816.
std::wstring HelpText(std::wstring_view programName) {
  return FormatText(
      L"Usage: %s [/s] [/parallel] [/log=FILE | /l=FILE | --log=FILE] [/report=FILE] [--dry-run]\n"
      L"          [--skip-current] [--history-file=FILE | --no-history]\n"
      L"          [--simulate=FILE [--fast] [--save-machine=FILE [--journal]]]\n"
      L"       %s --verify [/s] [/log=FILE] [/report=FILE] [--history-file=FILE | --no-history]\n"
      L"          [--simulate=FILE [--fast] [--save-machine=FILE]]\n"
      L"       %s --history [--json] [--history-file=FILE]\n"
      L"       %s --capture-machine=FILE [--anonymize]\n"
      L"\n"
      L"%s %s: writes the built-in firmware into the supported Varnex QX211 SATA drives.\n"
      L"\n"
      L"  /s                   unattended run: no output at all, every supported drive is\n"
      L"                       updated, the exit code tells the outcome\n"
      L"  /parallel            update the ticked drives at the same time (drives behind\n"
      L"                       one RAID adapter port still one after another); the log\n"
      L"                       lists the drives in the order they finish\n"
      L"  /log=FILE, /l=FILE, --log=FILE\n"
      L"                       log file (default: VARNEX.txt beside the program, or\n"
      L"                       /var/log/flox/VARNEX.txt when the program is installed in\n"
      L"                       /usr/bin); quote the whole option when FILE holds a space\n"
      L"  /report=FILE         after the run, write what it did to every drive to FILE as\n"
      L"                       JSON (written whole or not at all)\n"
      L"  --history-file=FILE, /history-file=FILE\n"
      L"                       append one record per drive the run wrote to (or tried\n"
      L"                       to) to this change history (JSON Lines; default:\n"
      L"                       history.jsonl beside the program, or\n"
      L"                       /var/lib/flox/history.jsonl when the program is installed\n"
      L"                       in /usr/bin); one that cannot be written is said and does\n"
      L"                       not change the exit code\n"
      L"  --no-history, /no-history\n"
      L"                       write no change history\n"
      L"  --verify, /verify    update nothing: read every drive (IDENTIFY and SMART; on\n"
      L"                       NVMe identify data and the firmware slots) and say, drive\n"
      L"                       by drive, whether the last update the change history holds\n"
      L"                       for it on this computer took effect: verified (runs the\n"
      L"                       target revision), waiting_for_power_cycle (old revision,\n"
      L"                       not restarted since), reverted (old revision although\n"
      L"                       restarted), failed (the update failed), missing (no longer\n"
      L"                       found), not_in_history (never updated here); each drive\n"
      L"                       it judged against an update gets a \"verify\" record in\n"
      L"                       the history (none with --no-history)\n"
      L"  --history [--json]   print this computer's change history, newest first: as a\n"
      L"                       table, or with --json as its records, one JSON object a\n"
      L"                       line, newest first\n"
      L"  --dry-run            check what a run would do without writing anything: the\n"
      L"                       drives are listed, their image is chosen and their SMART\n"
      L"                       data read, and each row says what would happen; exit code\n"
      L"                       0 when the drives could be checked, 1 when none could\n"
      L"  --skip-current       leave a drive that already runs the target revision as it\n"
      L"                       is (shown as \"Current\"); a run in which every ticked\n"
      L"                       drive is current ends with 0\n"
      L"  --simulate=FILE      run on the simulated machine described by FILE instead of the\n"
      L"                       drives of this computer\n"
      L"  --save-machine=FILE  after the run, write the simulated machine's state to FILE\n"
      L"                       (it may be the --simulate file itself)\n"
      L"  --journal            the saved machine also lists every command each drive\n"
      L"                       received in the run\n"
      L"  --fast               the simulated drives answer at once instead of taking their\n"
      L"                       time (no effect on real drives)\n"
      L"  --capture-machine=FILE\n"
      L"                       do not update anything: read every drive of this computer\n"
      L"                       (IDENTIFY, SMART and the PPID log only) and write them to\n"
      L"                       FILE as a machine that --simulate replays\n"
      L"  --anonymize          with --capture-machine: replace serial numbers and PPIDs\n"
      L"                       with fakes\n"
      L"  --help, -h           this text\n"
      L"  --version            the version\n"
      L"\n"
      L"Exit status:\n"
      L"  0     every ticked drive was updated\n"
      L"  3000  some drives were updated and some failed; a shell sees 184 (3000 mod 256)\n"
      L"  1     no drive was updated, or no update ran (nothing supported, agreement\n"
      L"        declined, window closed before Start, scan failure, unusable or unknown\n"
      L"        options, as in flox-service)\n"
      L"  4     the run happened, but not one line of it reached the log file\n"
      L"\n"
      L"Exit status of --verify:\n"
      L"  0     every drive the history says was updated here is verified (at least one)\n"
      L"  5     some wait for a power cycle, none reverted, failed or missing: restart\n"
      L"        the computer (a cold power cycle), then verify again\n"
      L"  6     at least one drive reverted, failed or is missing: a person must look\n"
      L"  7     nothing to verify: the history holds no update of a drive of this computer\n"
      L"  1     the check could not be made (history unreadable, machine unusable, bad\n"
      L"        options); 4 as above\n"
      L"Exit status of --history: 0 printed, 1 the history cannot be read.\n"
      L"\n"
      L"Working on the drives of this computer needs root.\n",
      programName, programName, programName, programName, LoadResourceString(IDS_TITLE),
      LoadResourceString(IDS_VERSION));
}

// Gives "name (title) version" and a line end. Title and version come from the same string
// resources as in HelpText, so the two texts agree.
std::wstring VersionText(std::wstring_view programName) {
  return FormatText(L"%s (%s) %s\n", programName, LoadResourceString(IDS_TITLE), LoadResourceString(IDS_VERSION));
}

}  // namespace flox
