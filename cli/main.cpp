// vessik-cli: mission files from the command line, for designers who script
// and for diffing missions. Exit status 0 on success, 1 on a failure, 2 on a
// usage error; every message goes to standard error on one line. A reader
// that closes the pipe early (| head) ends the tool with status 1 and no message.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "grouplist.h"
#include "platform.h"
#include "vessik_version.h"

namespace {

// Turns the command line into one call of a command from commands.h and its Result into an exit
// status. main prepares the standard streams and the arguments, then run sorts the arguments into
// words and options and refuses combinations that do not fit before a command touches a file.
// check is handled first, then the commands on flight groups, and the rest go through the
// kCommands table. Most results end in finish, which prints warnings and sends the output to
// standard output or to the file of -o, while a whole-mission export is streamed instead.
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// One string literal, joined from its lines at compile time and written as it stands by emit. It
// is kept by hand: nothing here is built from kCommands or from the options run accepts, so a new
// command or option has to be added in both places.
const char kHelp[] =
    "Usage: vessik-cli COMMAND ARGUMENTS...\n"
    "Reads, summarises and writes Talvoren mission files (.tie).\n"
    "\n"
    "Commands:\n"
    "  new OUT             write the default new mission to OUT\n"
    "  info FILE           print a summary: counts, regions, start location,\n"
    "                      flight groups\n"
    "  dump FILE           print every known field of FILE as JSON\n"
    "  copy IN OUT         read IN and write it to OUT, as opening and saving under\n"
    "                      a new name would\n"
    "  check FILE...       list what the game would trip over, one line per problem:\n"
    "                      FILE: FG 12: PATH: error|warning: MESSAGE (\"mission\" in\n"
    "                      place of FG 12 for the whole mission)\n"
    "  flow FILE           when each flight group can arrive and leave, one line\n"
    "                      per group: FG 3 Third: arrives at 1:45 (exact) after\n"
    "                      FG 2 arrives; leaves ... (\"at the earliest\" for a lower\n"
    "                      bound, \"never: waits for ...\" with the reason), then\n"
    "                      the goals that can never be met\n"
    "  export IN [-o OUT]  print IN as its text form (JSON that imports back to the\n"
    "                      identical file), or write it to OUT\n"
    "  export --schema [-o OUT]\n"
    "                      print the JSON Schema of the text form\n"
    "  import IN OUT       read a text form (IN may be - for standard input) and\n"
    "                      write the mission to OUT\n"
    "  export --groups LIST IN [-o OUT]\n"
    "                      print flight groups LIST of IN (like 3,5-7) as the\n"
    "                      editor copies them\n"
    "  paste FRAGMENT IN OUT [--after N] [--rename] [--keep-numbers]\n"
    "                      insert the copied flight groups (FRAGMENT may be -)\n"
    "                      after group N (default: at the end) and write the\n"
    "                      mission to OUT; references among them name the copies;\n"
    "                      those to other groups are found by what tells the group\n"
    "                      apart (name, craft, IFF, first start point) and listed,\n"
    "                      and one not found names no group\n"
    "  move IN OUT --groups LIST --to N\n"
    "                      move flight groups LIST so the first becomes group N\n"
    "                      (they must fit); every reference still names the same\n"
    "                      group, or is cleared and listed\n"
    "\n"
    "Options:\n"
    "  --json              check: print the problems as JSON; flow: print\n"
    "                      {\"format\": \"vessik-flow\", \"version\": 1,\n"
    "                      \"FlightGroups\": [...], \"GoalsNeverMet\": [...]}\n"
    "  --force             new, copy, import, paste, move: replace an OUT they would\n"
    "                      refuse otherwise, a read-only file (and for new, any\n"
    "                      existing file)\n"
    "  --no-backup         new, copy, import, paste, move: do not keep the replaced\n"
    "                      OUT as OUT.bak\n"
    "  -o OUT              export: write to OUT instead of standard output\n"
    "  --schema            export: the schema instead of a mission\n"
    "  --groups LIST       export, move: the flight groups, by number (like 3,5-7)\n"
    "  --to N              move: the number the first of the groups becomes\n"
    "  --after N           paste: the group the copies go after (0: at the start)\n"
    "  --rename            paste: \"Beta 1\" pasted becomes the next free \"Beta 2\"\n"
    "  --keep-numbers      paste: a reference not found keeps its number\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n"
    "  --                  end of options; later arguments are file names even if\n"
    "                      they start with '-'\n"
    "\n"
    "Numbers (N, and the flight groups in LIST) are decimal digits only: no sign,\n"
    "no blanks; LIST is numbers and ranges (A-B) joined by commas, without blanks.\n"
    "A number or LIST written otherwise is a usage error.\n"
    "\n"
    "Files are written through a temporary file, so a failed run leaves any\n"
    "existing OUT as it was and no partial file behind. OUT must be a file:\n"
    "a folder, a device or a named pipe (or a link to one) is refused. new, copy,\n"
    "import, paste and move keep the OUT they replace as OUT.bak (the very file,\n"
    "with its owner and mode), unless --no-backup is given.\n"
    "\n"
    "Exit status: 0 on success, 1 on failure (running out of memory too, with a\n"
    "message), 2 on a usage error. check exits with 1 when a file has an error or\n"
    "cannot be read; warnings alone give 0.\n"
    "\n"
    "Examples:\n"
    "  $ vessik-cli new first.tie\n"
    "  $ vessik-cli new --force first.tie\n"
    "  $ vessik-cli info first.tie\n"
    "  $ vessik-cli dump first.tie > fields.json\n"
    "  $ vessik-cli copy first.tie second.tie\n"
    "  $ vessik-cli copy --no-backup first.tie second.tie\n"
    "  $ vessik-cli check first.tie second.tie\n"
    "  $ vessik-cli check --json first.tie\n"
    "  $ vessik-cli flow first.tie\n"
    "  $ vessik-cli flow --json first.tie\n"
    "  $ vessik-cli export first.tie -o first.json\n"
    "  $ vessik-cli export --schema -o schema.json\n"
    "  $ vessik-cli import first.json third.tie\n"
    "  $ vessik-cli export first.tie | vessik-cli import - fourth.tie\n"
    "  $ vessik-cli export --groups 1 first.tie -o groups.json\n"
    "  $ vessik-cli paste groups.json first.tie first.tie --after 1\n"
    "  $ vessik-cli paste groups.json first.tie second.tie --rename --keep-numbers\n"
    "  $ vessik-cli move first.tie first.tie --groups 2 --to 1\n"
    "  $ vessik-cli copy -- first.tie -odd-name.tie\n"
    "  $ vessik-cli --help\n"
    "  $ vessik-cli --version\n";

// Keeps a message on one line whatever a file name holds.
std::string oneLine(std::string text) {
    // Each line break character becomes one space, so "a\r\nb" comes out with two spaces between a
    // and b. The text is a copy, so the caller's string stays as it was.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Hands status back unchanged, so a caller can print and leave in one statement, as in return
// fail(kFailure, ...).
int fail(int status, const std::string& message) {
    std::fprintf(stderr, "vessik-cli: %s\n", oneLine(message).c_str());
    return status;
}

// Returns nothing, because a warning does not change the exit status.
void warn(const std::string& message) { std::fprintf(stderr, "vessik-cli: warning: %s\n", oneLine(message).c_str()); }

// For mistakes in how the command line is written; the pointer to --help is added here, so callers
// pass the bare message.
int usageError(const std::string& message) {
    return fail(kUsage, message + " (see 'vessik-cli --help')");
}

// Standard output may be a full disk or a closed pipe; that is a failure too.
// A closed pipe is the reader's choice (| head), so it fails without a message.
int emit(const std::string& text) {
    // fwrite may only fill the stdio buffer, so a full disk or closed pipe can show up first in
    // fflush. Without the flush here the tool could return 0 for output that was never written.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        // Saved at once, since later library calls may overwrite errno before strerror reads it.
        const int err = errno;
        if (vessik::platform::brokenPipe(err)) return kFailure;
        return fail(kFailure, std::string("cannot write to standard output: ") + std::strerror(err) + ".");
    }
    return 0;
}

// Options only some commands take.
struct Options {
    // The has... flags record that an option was given, which its value alone cannot tell: --to 0
    // and no --to both leave to at 0. run needs the difference to refuse options that belong to
    // another command.
    bool schema = false;
    std::string groups;  // --groups LIST
    bool hasGroups = false;
    int to = 0, after = -1;  // --to N, --after N
    bool hasTo = false, hasAfter = false;
    bool hasOutput = false;
    std::string output;
    vessik::cli::PasteFlags paste;  // --rename, --keep-numbers
    bool hasPaste = false;
};

// A command's result: its failure, its warnings, and its output to standard
// output or to -o's file.
int finish(const vessik::Result& r, const std::string& out, const Options& options) {
    // On a failure only its message is printed; warnings and any output gathered so far are
    // dropped, and no file is written for -o.
    if (!r) return fail(kFailure, r.message());
    for (const std::string& w : r.warnings()) warn(w);
    // Only export --groups and export --schema get here with -o set: run refuses it for the other
    // commands, and exportStreamed passes empty Options.
    if (options.hasOutput) {
        if (vessik::Result w = vessik::cli::writeTextFile(options.output, out); !w) return fail(kFailure, w.message());
        return 0;
    }
    // Commands such as new and copy leave out empty, so they succeed without touching standard
    // output, even when it is closed.
    return out.empty() ? 0 : emit(out);
}

// One row of the table that run searches by name. check, paste and move have no row, because run
// handles them before it reaches the table.
struct Command {
    const char* name;
    const char* arguments;  // as the help shows them
    // How many words must follow the command name, exactly. run ignores it for export --schema,
    // which takes none.
    std::size_t count;
    // Gets the words after the command name, the save flags, and the string that collects standard
    // output. It is empty for export, which run takes as the sign to stream.
    std::function<vessik::Result(const std::vector<std::string>&, const vessik::cli::SaveFlags&, std::string&)> run;
    bool exportOptions = false;  // takes -o and --schema
    bool saveOptions = false;    // writes a mission: takes --force and --no-backup
};

// The lambdas index their arguments unchecked; run compares the number of words with count first,
// so a row's count must cover the highest index its lambda uses. The two trailing flags default to
// false when a row leaves them out.
const Command kCommands[] = {
    {"new", "OUT", 1, [](const auto& a, const auto& flags, std::string&) { return vessik::cli::newMission(a[0], flags); },
     false, true},
    {"info", "FILE", 1,
     [](const auto& a, const auto&, std::string& out) { return vessik::cli::infoMission(a[0], out); }},
    {"dump", "FILE", 1,
     [](const auto& a, const auto&, std::string& out) { return vessik::cli::dumpMission(a[0], out); }},
    {"copy", "IN OUT", 2,
     [](const auto& a, const auto& flags, std::string&) { return vessik::cli::copyMission(a[0], a[1], flags); },
     false, true},
    {"flow", "FILE", 1,
     [](const auto& a, const auto&, std::string& out) { return vessik::cli::flowMission(a[0], false, out); }},
    {"export", "IN", 1, nullptr, true},  // streamed: see exportStreamed
    {"import", "IN OUT", 2,
     [](const auto& a, const auto& flags, std::string&) { return vessik::cli::importMission(a[0], a[1], flags); },
     false, true},
};

// The text form goes out part by part as it is made, never held whole.
int exportStreamed(const std::string& in, const Options& options) {
    // exportMissionTo writes the file itself, so finish gets fresh Options. With the real ones it
    // would see hasOutput and write its empty text over the file just exported.
    if (options.hasOutput) {
        const vessik::Result r = vessik::cli::exportMissionTo(in, options.output);
        return finish(r, {}, {});
    }
    // Stays 0 until a write to standard output fails, which separates that case from a failure to
    // read or export the mission.
    int err = 0;
    const vessik::Result r = vessik::cli::exportMission(in, [&](std::string_view part) {
        if (std::fwrite(part.data(), 1, part.size(), stdout) == part.size()) return true;
        // Taken inside the sink, right after the short write, because exportMission may make other
        // calls before it returns. Returning false then stops the export.
        err = errno;
        return false;
    });
    // Flushes only when every part was accepted and the export succeeded, so an earlier error is
    // not replaced by a later one.
    if (err == 0 && r && std::fflush(stdout) != 0) err = errno;
    // The same silent exit as in emit: the reader closed the pipe by choice.
    if (err == EPIPE) return kFailure;
    // Tested before r is looked at, so that a failed write is reported with the system's reason
    // and not with whatever message the stopped export returns.
    if (err != 0) return fail(kFailure, std::string("cannot write to standard output: ") + std::strerror(err) + ".");
    return finish(r, {}, {});
}

}  // namespace

// Works in stages: collect words and options, answer --help and --version, refuse options that do
// not fit the command, then run it. words[0] is the command and the remaining words are its
// arguments, so options may stand before, between or after them. The return value is the exit
// status.
static int run(int argc, char** argv) {
    std::vector<std::string> words;
    bool help = false, version = false, json = false, optionsEnded = false;
    vessik::cli::SaveFlags flags;
    bool saveFlagGiven = false;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only the first -- is swallowed; a second one is an ordinary word. Below, an argument
        // needs more than one character to count as an option, so a lone "-" stays a word and can
        // name standard input for import and paste.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") {
                help = true;
            } else if (arg == "--version") {
                version = true;
            } else if (arg == "--json") {
                json = true;
            } else if (arg == "--force") {
                flags.force = saveFlagGiven = true;
            } else if (arg == "--no-backup") {
                flags.backup = false;
                saveFlagGiven = true;
            } else if (arg == "--schema") {
                options.schema = true;
            } else if (arg == "--rename" || arg == "--keep-numbers") {
                (arg == "--rename" ? options.paste.rename : options.paste.keepNumbers) = true;
                options.hasPaste = true;
            } else if (arg == "--groups" || arg == "--to" || arg == "--after") {
                // The next argument is taken as the value whatever it looks like, even if it
                // starts with '-'. The check on argc keeps argv[++i] within the arguments.
                if (i + 1 >= argc) return usageError("'" + arg + "' needs a value");
                const std::string value = argv[++i];
                if (arg == "--groups") {
                    // Written wrong is a usage error, as for --after and --to; a
                    // group the mission lacks is found once it is read.
                    std::vector<int> listed;
                    // Parsed here only to find a badly written LIST early: listed is thrown away
                    // and the text itself is kept, for the command to use once it knows the
                    // mission.
                    if (vessik::Result r = vessik::parseGroupList(value, 32767, listed); !r)
                        return usageError("'--groups': " + r.message());
                    options.groups = value;
                    options.hasGroups = true;
                    // Skips the number parsing below, which is for --to and --after only.
                    continue;
                }
                // The rule of every number on the command line, LIST's included.
                int n = 0;
                // The same limit as for LIST, 32767. Whether the number fits the mission cannot be
                // known before the mission is read.
                if (!vessik::readDecimal(value, 32767, n))
                    return usageError("'" + arg + "' takes a flight group number, not '" + value + "'");
                (arg == "--to" ? options.to : options.after) = n;
                (arg == "--to" ? options.hasTo : options.hasAfter) = true;
            } else if (arg == "-o") {
                if (i + 1 >= argc) return usageError("'-o' needs a file name");
                // -o alone refuses to be repeated; for --groups, --to and --after the last value
                // given wins.
                if (options.hasOutput) return usageError("'-o' is given twice");
                options.hasOutput = true;
                options.output = argv[++i];
            } else {
                // Returns from within the loop, so an unknown option is a usage error even when
                // --help is also given.
                return usageError("unknown option '" + arg + "'");
            }
        } else {
            words.push_back(arg);
        }
    }
    // Answered before the words are looked at, so --help works without a command and beside an
    // incomplete one. When both are given, help wins over version.
    if (help) return emit(kHelp);
    if (version) return emit("vessik-cli " VESSIK_VERSION "\n");
    // Everything below reads words[0], so this has to come first.
    if (words.empty()) return usageError("no command given");
    if (json && words[0] != "check" && words[0] != "flow") return usageError("'--json' is only for 'check' and 'flow'");
    // Finds the command's row if it is one that writes a mission; the end of the table means that
    // it is not, or that the command has no row.
    const auto writes = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const Command& c) { return c.saveOptions && words[0] == c.name; });
    // These two also write missions but are missing from the table, so they are allowed the save
    // flags by name.
    const bool movesGroups = words[0] == "paste" || words[0] == "move";
    if (saveFlagGiven && writes == std::end(kCommands) && !movesGroups)
        return usageError(std::string("'") + (flags.force ? "--force" : "--no-backup") +
                          "' is only for new, copy, import, paste and move");

    // Handled apart from the table because it takes any number of files from one up and returns a
    // CheckOutcome instead of a Result.
    if (words[0] == "check") {
        if (options.schema || options.hasOutput)
            return usageError(std::string("'") + (options.schema ? "--schema" : "-o") + "' is an option of export only");
        const std::vector<std::string> files(words.begin() + 1, words.end());
        if (files.empty()) return usageError("'check' takes FILE..., got 0 arguments");
        std::string out;
        const vessik::cli::CheckOutcome outcome = vessik::cli::checkMissions(files, json, out);
        // Unreadable files are reported as the other commands report them, after the others' problems.
        for (const std::string& message : outcome.unreadable) fail(kFailure, message);
        // The report is written even when some files could not be read, so one bad file does not
        // hide the problems found in the others.
        if (int status = emit(out); status != 0) return status;
        // Warnings do not count: a run with 0 errors, 3 warnings and no unreadable file gives 0.
        return outcome.errors > 0 || !outcome.unreadable.empty() ? kFailure : 0;
    }

    // Commands on several flight groups.
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // export belongs here only with --groups; without it, the command falls through to the table
    // below.
    const bool groupCommand = words[0] == "paste" || words[0] == "move" || (words[0] == "export" && options.hasGroups);
    if (!groupCommand && (options.hasGroups || options.hasTo || options.hasAfter))
        return usageError("'--groups', '--to' and '--after' belong to export --groups, paste and move");
    if (options.hasPaste && words[0] != "paste") return usageError("'--rename' and '--keep-numbers' belong to paste");
    if (groupCommand) {
        std::string out;
        // A starting value only; each of the three branches either assigns r or returns.
        vessik::Result r = vessik::Result::success();
        if (words[0] == "export") {
            if (rest.size() != 1 || options.schema) return usageError("'export --groups LIST' takes IN");
            r = vessik::cli::exportGroups(rest[0], options.groups, out);
        } else if (words[0] == "paste") {
            if (rest.size() != 3 || options.hasGroups || options.hasTo || options.hasOutput)
                return usageError("'paste' takes FRAGMENT IN OUT [--after N]");
            // -1 asks for the end of the mission, while --after 0 puts the copies before the first
            // group, so the two must stay distinct.
            r = vessik::cli::pasteMission(rest[0], rest[1], rest[2], options.hasAfter ? options.after : -1, options.paste,
                                          flags, out);
        } else {
            if (rest.size() != 2 || !options.hasGroups || !options.hasTo || options.hasAfter || options.hasOutput)
                return usageError("'move' takes IN OUT --groups LIST --to N");
            bool usage = false;
            // Whether --to fits depends on the mission, so moveMission finds it out after reading
            // and reports it through usage. The same message then exits with 2 instead of 1.
            r = vessik::cli::moveMission(rest[0], rest[1], options.groups, options.to, flags, out, usage);
            if (usage) return usageError(r.message());
        }
        return finish(r, out, options);
    }

    for (const Command& c : kCommands) {
        if (words[0] != c.name) continue;
        if (!c.exportOptions && (options.schema || options.hasOutput))
            return usageError(std::string("'") + (options.schema ? "--schema" : "-o") + "' is an option of export only");
        const std::vector<std::string> args(words.begin() + 1, words.end());
        // With --schema, export takes no file: "export --schema a.tie" stops with "'export
        // --schema' takes no file, got 1 argument", and "copy a.tie" with "'copy' takes IN OUT,
        // got 1 argument".
        const std::size_t count = options.schema ? 0 : c.count;
        if (args.size() != count)
            return usageError(std::string("'") + c.name + (options.schema ? " --schema' takes no file" : "' takes ") +
                              (options.schema ? "" : c.arguments) + ", got " + std::to_string(args.size()) +
                              " argument" + (args.size() == 1 ? "" : "s"));
        // Only export has no run function. With --schema it goes on to exportSchema below, so the
        // empty function is never called.
        if (!c.run && !options.schema) return exportStreamed(args[0], options);
        std::string out;
        // json can only mean flow at this point, since other commands were refused it above and
        // check has already returned. That is why the table's own flow row always passes false.
        const vessik::Result r = options.schema ? vessik::cli::exportSchema(out)
                                 : json         ? vessik::cli::flowMission(args[0], true, out)
                                                : c.run(args, flags, out);
        return finish(r, out, options);
    }
    // Reached when no row matched; check, paste and move have returned before this.
    return usageError("unknown command '" + words[0] + "'");
}

// The stream settings come first, so they hold for everything run reads or writes, the help text
// and error messages included.
int main(int argc, char** argv) {
    // A closed standard output must come back as a failed write, not end the tool.
    vessik::platform::ignoreBrokenPipe();
    vessik::platform::binaryStandardStreams();
    // Running out of memory anywhere is a failure with a message, not an abort.
    try {
        // The arguments as UTF-8, whatever form the system hands them over in.
        std::vector<std::string> arguments = vessik::platform::arguments(argc, argv);
        // These point into the strings of arguments, which must stay alive and unchanged in size
        // until run returns.
        std::vector<char*> pointers;
        for (std::string& a : arguments) pointers.push_back(a.data());
        // Keeps the usual argv form, with a null pointer after the last argument. It is not
        // counted in the size passed to run.
        pointers.push_back(nullptr);
        return run(static_cast<int>(arguments.size()), pointers.data());
    } catch (const std::bad_alloc&) {
        // Writes a fixed text directly, because fail builds strings and could run out of memory
        // again.
        std::fputs("vessik-cli: not enough memory to finish the command.\n", stderr);
        return kFailure;
    }
}
