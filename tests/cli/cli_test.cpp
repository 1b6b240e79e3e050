// vessik-cli run as a separate process: exit statuses, messages, the files it
// leaves behind and what it prints.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "check.h"
#include "flow.h"
#include "layout.h"
#include "mission.h"
#include "groupops.h"
#include "operations.h"
#include "missionfactory.h"
#include "vessik_version.h"
#include "vocab.h"

// Readable failure output for Qt values.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest looks for PrintTo in the namespace of the argument's type, and Qt's types live in the
// global namespace by default, so these overloads stand outside namespace vessik. The compact form
// keeps an object on one line of the failure message.
inline void PrintTo(const QJsonObject& o, std::ostream* os) {
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

namespace vessik {
namespace {

using testkit::blockBoundaries;
using testkit::makeMissionBytes;
using testkit::MissionShape;
using testkit::readBytes;
using testkit::TempDir;
using testkit::writeBytes;

// ------------------------------------------------------------- running it

struct RunOptions {
    // Applied with chdir in the child before standard output is opened, so relative file names
    // among the arguments and a relative stdoutPath both count from this folder.
    std::string cwd;           // working folder of the tool; the test's own when empty
    // When this is set, RunResult::out stays empty: runCli reads back only a file it named itself.
    std::string stdoutPath;    // where standard output goes; captured when empty
    // The limit holds for the files the tool writes and for its captured standard error too, since
    // it stays with the process across exec.
    rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE for the tool, none when 0
    // Takes precedence over stdoutPath, which is then not opened, and leaves RunResult::out empty.
    bool closedPipe = false;   // standard output is a pipe nobody reads any more
    rlim_t memoryLimit = 0;    // RLIMIT_AS for the tool, none when 0
};

// Address space limits cannot be set under AddressSanitizer, whose shadow
// memory alone is terabytes of it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryLimits = false;
#else
// Tests that set a memory limit ask this constant at run time and skip themselves, so their bodies
// still compile in both kinds of build.
constexpr bool kMemoryLimits = true;
#endif

// The result of one run. The initial status of -1 is what stays when the process could not be
// started or waited for. An exit status lies in 0 to 255, so -1 can't be mistaken for one and
// fails each status check made on it.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Turns the bytes readBytes returns into a string one for one, with no decoding and no treatment
// of line ends here, so comparisons with expected text are exact to the byte.
std::string fileText(const std::string& path) {
    const auto bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The tool as the tests run it: the one built beside them, or the command
// VESSIK_CLI_COMMAND names (words split at spaces, such as
// "wine build-windows/cli/vessik-cli.exe": the Windows build run through wine).
const std::vector<std::string>& cliCommand() {
    // Built at the first call and kept: the environment variable is read once, and a later change
    // to it has no effect on the runs that follow.
    static const std::vector<std::string> words = [] {
        const char* given = std::getenv("VESSIK_CLI_COMMAND");
        // An unset variable and an empty one mean the same: run the tool whose path the build
        // compiled in as a string literal.
        if (!given || !*given) return std::vector<std::string>{VESSIK_CLI_PATH};
        std::vector<std::string> split;
        std::istringstream in(given);
        // Extraction splits at any white space and knows no quotes, so a path that holds a space
        // can't be given through the variable. "wine a.exe" gives two words, of which the last is
        // the tool itself; testingWindowsBuild relies on that.
        for (std::string w; in >> w;) split.push_back(w);
        return split;
    }();
    return words;
}

// Whether the tool under test is the Windows build, where some cases cannot
// apply (file modes and owners, symbolic links, named pipes, signals).
bool testingWindowsBuild() { return cliCommand().back().ends_with(".exe"); }

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; in a
// helper it would leave only the helper. The reason is joined to "Windows: " by the compiler and
// must therefore be a string literal. The do/while makes the macro one statement that takes a
// semicolon.
#define SKIP_ON_WINDOWS(why)                                         \
    do {                                                             \
        if (testingWindowsBuild()) GTEST_SKIP() << "Windows: " why; \
    } while (false)

// Runs the tool once and waits for it. All strings and paths are built in the parent; the child
// only redirects its three standard streams, sets the limits and calls exec. Output goes to files
// rather than pipes, so the tool can write any amount without waiting for a reader, and the parent
// reads the files back once the child has ended.
RunResult runCli(const std::vector<std::string>& args, const RunOptions& options = {}) {
    // One folder serves all runs of the test program. It is a function static declared ahead of
    // the one that sets XDG_DATA_HOME, because that initialiser needs the folder's path; the
    // variable is then in place before the first fork and is inherited by each child.
    static TempDir capture;
    // The notes of the tool's temporary files go to a folder of the tests' own.
    static const bool dataSet = setenv("XDG_DATA_HOME", capture.file("data").c_str(), 1) == 0;
    (void)dataSet;
    // Each run writes to files of its own, kept to the end, so that no run is
    // handed a file a previous run's process may still hold: under wine a run
    // has ended now and then with status 1 and nothing on either stream.
    static int runs = 0;
    // Counted before use, so the first run writes stdout.1 and stderr.1. The counter has no lock:
    // runs are made one after another.
    ++runs;
    const std::string outPath =
        options.stdoutPath.empty() ? capture.file("stdout." + std::to_string(runs)) : options.stdoutPath;
    const std::string errPath = capture.file("stderr." + std::to_string(runs));
    // A copy, because the shared command list must stay as it is and exec wants pointers to
    // writable characters.
    std::vector<std::string> words = cliCommand();
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, which must not grow or change from here until
    // exec. The list ends in a null pointer, by which exec finds its end.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // The child gets a copy of this process with only the calling thread in it. A lock held by
    // another thread at this moment, such as the allocator's, would stay locked in the child for
    // good. That is why nothing below may allocate and why paths and argv are finished above.
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // Standard input is empty, so a tool that tried to read it would meet the end at once
        // instead of waiting on the terminal of whoever runs the tests.
        const int in = open("/dev/null", O_RDONLY);
        // Stays -1 when the pipe can't be made, and the check below then ends the child with 126
        // rather than running the tool with some other output.
        int out = -1;
        int ends[2];
        if (options.closedPipe && pipe(ends) == 0) {
            // The pipe is made after the fork, so this was its only reading end: the parent holds
            // none. From here on a write to the pipe fails with EPIPE and raises SIGPIPE.
            close(ends[0]);
            out = ends[1];
        } else if (!options.closedPipe) {
            // Truncation matters only for a path the caller gave, since the captured files have a
            // fresh name for each run. A device such as /dev/full is opened by the same call.
            out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 stands for a failed preparation and 127, below, for a command that could not be run,
        // as in a shell. Neither is a status these tests expect of the tool, so a broken set-up
        // can't pass for a result.
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Limits are set last, after the files are open, and survive exec. The soft and the hard
        // limit are equal, so an ordinary process can't raise its own again. A limit below what
        // the child uses now is no error by itself: it makes later requests for address space
        // fail, and exec replaces the present image anyway.
        if (options.memoryLimit) {
            const rlimit limit{options.memoryLimit, options.memoryLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (options.fileSizeLimit) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // Searches PATH when the first word has no slash, as with "wine", and passes on the
        // environment set above. It returns only on failure.
        execvp(argv[0], argv.data());
        // _exit and not exit: the child holds copies of the parent's stdio buffers and exit
        // handlers, which exit would flush and run a second time.
        _exit(127);
    }
    RunResult r;
    int status = 0;
    // Without a process or without its status the result keeps its initial -1 and empty texts.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    // A process ended by a signal is given a status above 128, as a shell shows it: SIGPIPE,
    // number 13, gives 141. So a tool killed for writing to a closed pipe can be told from one
    // that ended by itself with status 1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Reads back only a file that this function named. /dev/full, for one, yields zero bytes
    // without end when read, and with a closed pipe no output file was made at all.
    if (options.stdoutPath.empty() && !options.closedPipe) r.out = fileText(outPath);
    r.err = fileText(errPath);
    return r;
}

// A failure reported the way scripts rely on: the status, nothing on standard
// output, and one line on standard error naming the problem.
void expectFailure(const RunResult& r, int status, const std::vector<std::string>& fragments) {
    // These are EXPECT and not ASSERT checks, so one failing run shows its status, its streams and
    // its missing fragments together.
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("vessik-cli: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with('\n')) << r.err;
    // Together with the check for a final newline this proves exactly one line: the text ends in a
    // newline and holds no other.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Each fragment is searched for by itself, in any order. An empty list leaves only the status
    // and the form of the message to be checked.
    for (const auto& f : fragments) EXPECT_NE(r.err.find(f), std::string::npos) << "missing \"" << f << "\" in " << r.err;
}

// The names in the test's folder in a fixed order, since a folder listing comes in no promised
// one. Comparing the whole list also shows files that should not be there, such as a forgotten
// temporary one.
std::vector<std::string> sortedEntries(const TempDir& dir) {
    auto names = dir.entries();
    std::sort(names.begin(), names.end());
    return names;
}

// ------------------------------------------------------------ mission images

std::vector<std::int16_t> cycle(std::initializer_list<std::int16_t> lengths) {
    // Repeats the given lengths until the table is full: {300, 257} gives 300, 257, 300, 257 and
    // so on. The list must hold at least one value, as its size is the divisor in the index.
    std::vector<std::int16_t> out;
    while (out.size() < block::kStringTableEntries) out.push_back(lengths.begin()[out.size() % lengths.size()]);
    return out;
}

// A generated mission file with the offsets of its blocks, for patching chosen fields.
struct MissionImage {
    // The bytes and the block offsets come from the same shape and agree only because of that. The
    // setters below overwrite in place and move nothing, so the offsets stay valid; but a patched
    // count or text length changes how a reader divides the file, while bounds still describes the
    // generated one.
    explicit MissionImage(const MissionShape& s) : bytes(makeMissionBytes(s)), bounds(blockBoundaries(s)) {}

    // bounds: header, header rest, flight groups, messages, three opaque
    // blocks, 128 tag entries, 128 string entries, tail, end of file.
    std::size_t headerRest() const { return bounds[1]; }
    // Flight groups count from 1, as the tool prints them: fg(1) is the start of the block and
    // fg(2) lies one record further. An n of 0 would point before the block.
    std::size_t fg(int n) const { return bounds[2] + static_cast<std::size_t>(n - 1) * block::kFlightGroup; }
    // Entries count from 0. Seven bounds come before the first tag: header, header rest, flight
    // groups, messages and three opaque blocks. The offset is that of the entry's 16-bit length;
    // its characters start 2 bytes later.
    std::size_t tag(std::size_t i) const { return bounds[7 + i]; }
    // The strings follow the 128 tag entries, so string 0 is bounds[135].
    std::size_t string(std::size_t i) const { return bounds[7 + block::kStringTableEntries + i]; }
    // The end of the mission proper. Trailing bytes asked for in the shape lie beyond it, and
    // withoutTrailing cuts them off here.
    std::size_t end() const { return bounds.back(); }

    // Copies the characters and nothing else: no zero is added and no length checked, so what
    // follows them stays as generated. Tests use this to leave junk behind a zero byte, and the
    // caller must see that the text fits.
    void put(std::size_t offset, std::string_view raw) { std::copy(raw.begin(), raw.end(), bytes.begin() + offset); }
    // Uses at(), so an offset past the end of the image throws instead of writing outside it.
    void putByte(std::size_t offset, std::uint8_t v) { bytes.at(offset) = v; }
    void putWord(std::size_t offset, std::int16_t v) { testkit::setWordAt(bytes, offset, v); }
    // Sets several byte fields of one record, with offsets counted from base. The values are ints
    // for ease of writing and keep their low 8 bits: 255 is stored as it is, and -1 would be
    // stored as 255 too.
    void putBytes(std::size_t base, std::initializer_list<std::pair<ByteField, int>> values) {
        for (const auto& [field, v] : values) putByte(base + field.offset, static_cast<std::uint8_t>(v));
    }
    void putWords(std::size_t base, std::initializer_list<std::pair<WordField, int>> values) {
        for (const auto& [field, v] : values) putWord(base + field.offset, static_cast<std::int16_t>(v));
    }
    // A text field as the editor stores it: characters, then zero bytes to its end.
    void putText(std::size_t offset, std::size_t width, std::string_view text) {
        // The whole field is cleared first, so no generated byte survives behind a shorter text.
        // The text may fill the field exactly, which leaves no zero byte; a longer one would run
        // into the next field.
        std::fill_n(bytes.begin() + offset, width, 0);
        put(offset, text);
    }

    int word(std::size_t offset) const {
        // Puts the word together low byte first and then reads its 16 bits as signed: the bytes FE
        // FF make 0xFFFE, which is -2.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8));
    }
    // Latin-1 text of width bytes at offset, up to the first zero byte.
    QString text(std::size_t offset, std::size_t width) const {
        const auto first = bytes.begin() + offset;
        // The search stops at the field's width, so a field filled to its last byte gives all its
        // characters. Latin-1 makes one character of each byte, B5 for instance a micro sign.
        const auto last = std::find(first, first + width, 0);
        return QString::fromLatin1(reinterpret_cast<const char*>(&*first), last - first);
    }
    std::vector<std::uint8_t> withoutTrailing() const { return {bytes.begin(), bytes.begin() + end()}; }

    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> bounds;
};

// GoogleTest builds a new fixture object for each test, so each starts with a folder of its own.
// dir must stay declared before in and out, whose initialisers use it. Those two are only paths:
// no file exists until a test makes one.
class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string in = dir.file("in.tie");
    const std::string out = dir.file("out.tie");
};

// ------------------------------------------------------------------- copy

struct ShapeCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    MissionShape shape;
};

std::vector<ShapeCase> shapeCases() {
    std::vector<ShapeCase> cases;
    // Takes each case's changes as a function applied to a default shape after the seed is set.
    // The parameter is auto because each lambda has a type of its own.
    auto add = [&](const char* name, auto tweak) {
        MissionShape s;
        // Seeds follow the position in the list, 11 for the first case and 12 for the second, so
        // each case has other random bytes and the same ones in each run. A case put in the middle
        // shifts the seeds of those after it.
        s.seed = static_cast<std::uint32_t>(cases.size() + 11);
        tweak(s);
        cases.push_back({name, s});
    };
    add("MixedStringLengths", [](MissionShape&) {});
    add("NoFlightGroups", [](MissionShape& s) { s.flightGroups = 0; });
    add("NoMessages", [](MissionShape& s) { s.messages = 0; });
    add("NoFlightGroupsNoMessages", [](MissionShape& s) { s.flightGroups = s.messages = 0; });
    add("ManyFlightGroups", [](MissionShape& s) { s.flightGroups = 120; });
    add("AllLengthsZero", [](MissionShape& s) { s.tagLengths = s.stringLengths = cycle({0}); });
    // Negative lengths with quite different bit patterns: -1 is FFFF, -32768 is 8000 and -256 is
    // FF00 in hexadecimal. Read as a signed word each means no characters; read as unsigned, or by
    // the low byte alone, some would claim text that is not there.
    add("AllLengthsNegative", [](MissionShape& s) { s.tagLengths = s.stringLengths = cycle({-1, -32768, -256}); });
    add("AllLengthsAbove255", [](MissionShape& s) {
        // Lengths that need both bytes of the word. 256 has a low byte of 0 and 511 one of 255, so
        // code that looked at a single byte would take the wrong number of characters and lose its
        // place for all that follows.
        s.tagLengths = cycle({256, 511, 1000});
        s.stringLengths = cycle({300, 257});
        // The largest length a signed word can hold, put in place of the 1000 that the cycle gives
        // at index 5.
        s.tagLengths[5] = 32767;
    });
    add("TrailingJunkByte", [](MissionShape& s) { s.trailingBytes = 1; });
    add("TrailingJunkBlock", [](MissionShape& s) {
        s.flightGroups = 1;
        s.trailingBytes = 100000;
    });
    return cases;
}

// Found through the type of its argument. Without it GoogleTest would show the raw bytes of the
// struct as the parameter's value.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class CopyRoundTrip : public CliTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CopyRoundTrip, WritesTheMissionBackByteForByte) {
    const MissionImage image(GetParam().shape);
    ASSERT_TRUE(writeBytes(in, image.bytes));
    const RunResult r = runCli({"copy", in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Bytes after the tail block are not part of the mission, and the user is told.
    const std::size_t trailing = GetParam().shape.trailingBytes;
    // The whole of standard error is compared, so a mission with nothing behind it must cause no
    // message at all. The word is singular for exactly 1 byte, which the case TrailingJunkByte
    // reaches.
    EXPECT_EQ(r.err, trailing == 0 ? std::string()
                                   : "vessik-cli: warning: \"" + in + "\": " + std::to_string(trailing) +
                                         (trailing == 1 ? " byte" : " bytes") +
                                         " after the end of the mission will not be saved.\n");
    EXPECT_TRUE(readBytes(out) == image.withoutTrailing());
    // The output did not exist before, so there is nothing to back up: neither a .bak nor a
    // temporary file may stand beside the two.
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.tie", "out.tie"}));
}

// Each shape becomes a test named after it, such as
// Shapes/CopyRoundTrip.WritesTheMissionBackByteForByte/NoMessages, which can be chosen with a
// filter.
INSTANTIATE_TEST_SUITE_P(Shapes, CopyRoundTrip, ::testing::ValuesIn(shapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, CopyReplacesALongerExistingFileWhole) {
    MissionShape s;
    s.flightGroups = 1;
    const MissionImage image(s);
    ASSERT_TRUE(writeBytes(in, image.bytes));
    // The old file is 5000 bytes longer than the new one. A tool that wrote over it from the start
    // without cutting it would leave those last bytes behind, and the comparison would show them.
    ASSERT_TRUE(writeBytes(out, std::vector<std::uint8_t>(image.bytes.size() + 5000, 0xAA)));
    EXPECT_EQ(runCli({"copy", in, out}).status, 0);
    EXPECT_TRUE(readBytes(out) == image.bytes);
}

// -------------------------------------------------------------------- new

TEST_F(CliTest, NewWritesTheDefaultMission) {
    const RunResult r = runCli({"new", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const auto bytes = readBytes(out);
    // The fixed size is checked beside the model's own result on purpose: the comparison with
    // serialize() would follow a change of the default mission, while this number would not.
    EXPECT_EQ(bytes.size(), 109658u);
    MissionDocument expected;
    expected.newMission();
    EXPECT_TRUE(bytes == expected.serialize());
    EXPECT_EQ(sortedEntries(dir), std::vector<std::string>{"out.tie"});
}

// new makes a file: one that exists is replaced only with --force, and is
// then kept as OUT.bak, as copy and import keep what they replace.
TEST_F(CliTest, NewReplacesAnExistingFileOnlyWithForce) {
    // Longer than the 109658 bytes of a new mission, so a write over the old file that kept its
    // end would show in the size.
    const std::vector<std::uint8_t> old(200000, 0x55);
    ASSERT_TRUE(writeBytes(out, old));
    // Without --force the run must fail and leave the old bytes alone; the listing at the end of
    // the test would also show a backup made too early under any other name.
    expectFailure(runCli({"new", out}), 1, {"Cannot save \"" + out + "\": it exists; give --force to replace it."});
    EXPECT_TRUE(readBytes(out) == old);
    const RunResult r = runCli({"new", "--force", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(readBytes(out).size(), 109658u);  // replaced, not patched
    EXPECT_TRUE(readBytes(out + ".bak") == old);
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"out.tie", "out.tie.bak"}));
}

// copy and import keep the file they replace as OUT.bak: the very file (a
// hard link, so its owner and mode and no copy), made under a temporary name
// and renamed over OUT.bak, so a link already there is replaced, never
// written through. --no-backup keeps none.
// OUT.bak that is OUT's own file (a hard link, as a save killed after its
// backup link leaves them): each save leaves OUT and OUT.bak only, the
// backup the version the save replaced.
TEST_F(CliTest, BackupHardLinkedToTheOutputLeavesNoTemporaryFile) {
    const std::vector<std::uint8_t> first(3000, 0x11);
    ASSERT_TRUE(writeBytes(out, first));
    // Makes both names lead to one file. POSIX rename succeeds and does nothing when its two names
    // are links to the same file, so a backup link made under a temporary name and renamed over
    // out.bak would stay in the folder. The listing after each save looks for just that leftover.
    ASSERT_EQ(link(out.c_str(), (out + ".bak").c_str()), 0);
    ASSERT_EQ(runCli({"new", in}).status, 0);
    const RunResult copied = runCli({"copy", in, out});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.tie", "out.tie", "out.tie.bak"}));
    EXPECT_TRUE(readBytes(out + ".bak") == first);
    // By now out holds a copy of in, so this second save must back up those bytes and no longer
    // the 0x11 ones.
    ASSERT_EQ(runCli({"copy", in, out}).status, 0);
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.tie", "out.tie", "out.tie.bak"}));
    EXPECT_TRUE(readBytes(out + ".bak") == readBytes(in));
}

TEST_F(CliTest, CopyAndImportKeepTheReplacedFile) {
    MissionShape shape;
    shape.flightGroups = 2;
    const MissionImage image(shape);
    ASSERT_TRUE(writeBytes(in, image.bytes));
    const std::vector<std::uint8_t> first(3000, 0x11);
    ASSERT_TRUE(writeBytes(out, first));
    // Gives the file a mode to be recognised by; the backup must show the same one.
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(out.c_str(), &before), 0);

    const RunResult copied = runCli({"copy", in, out});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(copied.err, "");
    EXPECT_TRUE(readBytes(out) == image.bytes);
    EXPECT_TRUE(readBytes(out + ".bak") == first);
    struct stat bak;
    ASSERT_EQ(stat((out + ".bak").c_str(), &bak), 0);
    // The same inode number proves that the backup is the old file under another name. A copy with
    // equal bytes would have a number of its own.
    EXPECT_EQ(bak.st_ino, before.st_ino) << "the backup is the replaced file itself";
    EXPECT_EQ(bak.st_mode & 07777, 0640u);
    // One link means that out has become a new file and that no temporary name for the old one is
    // left.
    EXPECT_EQ(bak.st_nlink, 1u);

    // A backup name that leads elsewhere: the link goes, its target stays.
    const std::string victim = dir.file("victim.txt");
    ASSERT_TRUE(writeBytes(victim, {'k', 'e', 'e', 'p'}));
    ASSERT_EQ(unlink((out + ".bak").c_str()), 0);
    // A relative link is resolved from the folder it stands in, so this one leads to the victim
    // file. Opening out.bak for writing would overwrite that file through the link.
    ASSERT_EQ(symlink("victim.txt", (out + ".bak").c_str()), 0);
    const std::string json = dir.file("m.json");
    ASSERT_EQ(runCli({"export", in, "-o", json}).status, 0);
    const RunResult imported = runCli({"import", json, out});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(readBytes(victim) == (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    // lstat looks at the name itself. stat would follow a link and report a regular file even if
    // out.bak were still the symbolic link.
    ASSERT_EQ(lstat((out + ".bak").c_str(), &bak), 0);
    EXPECT_TRUE(S_ISREG(bak.st_mode));
    EXPECT_TRUE(readBytes(out + ".bak") == image.bytes) << "the file import replaced";

    // Makes out differ from its backup, so that a backup taken by the copy below would show as
    // 0x11 bytes in out.bak.
    ASSERT_TRUE(writeBytes(out, first));
    for (const auto& args : std::vector<std::vector<std::string>>{{"copy", "--no-backup", in, out},
                                                                  {"import", "--no-backup", json, out}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readBytes(out + ".bak") == image.bytes) << "left as it was";
    }
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.tie", "m.json", "out.tie", "out.tie.bak", "victim.txt"}));
}

// -------------------------------------------------------- malformed input

struct MalformedCase {
    // A way of making an unreadable input, with the parts of the message it must cause. The name
    // also becomes part of the test's name.
    const char* name;
    std::function<void(const std::string& path)> make;  // leaves no file when empty
    std::vector<std::string> fragments;                  // parts of the message
};

MissionImage standardImage() {
    MissionShape s;
    s.tagLengths = {300};
    return MissionImage(s);
}

std::function<void(const std::string&)> writesBytes(std::vector<std::uint8_t> bytes) {
    // The bytes are captured by value because the cases outlive the function that builds them.
    // ASSERT_TRUE returns only from this lambda, which is possible because the lambda returns
    // nothing; the test that called it goes on.
    return [bytes](const std::string& path) { ASSERT_TRUE(writeBytes(path, bytes)); };
}

std::function<void(const std::string&)> writesCut(std::size_t size) {
    // The size is meant to be below that of the image: resize cuts to a smaller size but would pad
    // with zeros to a larger one.
    auto bytes = standardImage().bytes;
    bytes.resize(size);
    return writesBytes(bytes);
}

std::vector<MalformedCase> malformedCases() {
    const MissionImage image = standardImage();
    // Works on a copy, so each case carries a single wrong word. The closure it returns owns its
    // bytes and does not refer to image any more.
    auto withWord = [&](std::size_t offset, std::int16_t v) {
        MissionImage copy = image;
        copy.putWord(offset, v);
        return writesBytes(copy.bytes);
    };
    // Ends 1000 bytes into flight group 1. The message must still ask for the size of all three
    // records, because the block is missed as a whole and not record by record.
    const std::size_t fgCut = image.fg(1) + 1000;
    // Past the 2 bytes of the length and 100 of the 300 characters it announces, so the entry is
    // cut in the middle of its text.
    const std::size_t textCut = image.tag(0) + 2 + 100;
    const std::size_t tailCut = image.end() - 1;
    // A short file: where it ends and how many bytes were needed.
    auto at = [](std::size_t n) { return "ends at offset " + std::to_string(n) + ","; };
    // The space in front of the number here and the comma after it in the other helper pin the
    // number down: " 300 bytes" can't be found within "1300 bytes", nor "offset 100," within
    // "offset 1000,".
    auto bytes = [](std::size_t n) { return " " + std::to_string(n) + " bytes"; };
    return {
        {"MissingFile", {}, {"No such file or directory"}},
        {"Folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, {"not a file"}},
        {"NegativeFlightGroupCount", withWord(hdr::FlightGroupCount.offset, -1),
         {"flight group count is negative (-1)"}},
        {"NegativeMessageCount", withWord(hdr::MessageCount.offset, -5), {"message count is negative (-5)"}},
        {"EmptyFile", writesCut(0), {at(0), bytes(block::kHeader)}},
        {"CutInHeader", writesCut(100), {at(100), bytes(block::kHeader)}},
        {"CutInFlightGroups", writesCut(fgCut), {at(fgCut), bytes(3 * block::kFlightGroup), "flight group"}},
        {"CutInLongString", writesCut(textCut), {at(textCut), bytes(300), "briefing tag 1"}},
        {"CutInTail", writesCut(tailCut), {at(tailCut), bytes(block::kTail)}},
    };
}

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedInput : public CliTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedInput, EveryCommandRefusesItAndWritesNothing) {
    const MalformedCase& c = GetParam();
    // The case MissingFile has no function to call; an empty std::function is false here, and
    // calling it would throw.
    if (c.make) c.make(in);
    // Taken after the input is made, so the list may hold the file, a folder of that name or
    // nothing. Whatever it is, the three commands must leave the list the same.
    const auto before = sortedEntries(dir);
    auto fragments = c.fragments;
    // Whatever the fault, the message must also name the file, in double quotes.
    fragments.push_back("\"" + in + "\"");
    for (const auto& args : std::vector<std::vector<std::string>>{{"copy", in, out}, {"info", in}, {"dump", in}}) {
        SCOPED_TRACE(args[0]);
        expectFailure(runCli(args), 1, fragments);
    }
    EXPECT_EQ(sortedEntries(dir), before);  // no output file, no temporary left behind
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedInput, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, MalformedInputLeavesAnExistingOutputAlone) {
    auto bad = standardImage();
    bad.putWord(hdr::MessageCount.offset, -1);
    ASSERT_TRUE(writeBytes(in, bad.bytes));
    const std::vector<std::uint8_t> old(1234, 0x42);
    ASSERT_TRUE(writeBytes(out, old));
    // The input must be found bad before the output is touched: the 1234 old bytes are still there
    // afterwards.
    EXPECT_EQ(runCli({"copy", in, out}).status, 1);
    EXPECT_TRUE(readBytes(out) == old);
}

// --------------------------------------------------------- write failures

TEST_F(CliTest, OutputInAMissingFolderFails) {
    ASSERT_TRUE(writeBytes(in, standardImage().bytes));
    // Two folders are missing, not only one. The listing at the end shows that the tool made
    // neither of them.
    const std::string target = dir.file("no/such/out.tie");
    for (const auto& args : std::vector<std::vector<std::string>>{{"new", target}, {"copy", in, target}}) {
        SCOPED_TRACE(args[0]);
        expectFailure(runCli(args), 1, {"\"" + target + "\"", "No such file or directory"});
    }
    EXPECT_EQ(sortedEntries(dir), std::vector<std::string>{"in.tie"});
}

// A write cut off by the file size limit must fail cleanly: the old output
// stays whole and no partial or temporary file is left.
TEST_F(CliTest, WriteCutShortLeavesNoPartialOutput) {
    SKIP_ON_WINDOWS("a file size limit (RLIMIT_FSIZE) is a POSIX process limit; it would fall on wine itself");
    ASSERT_TRUE(writeBytes(in, standardImage().bytes));
    const std::vector<std::uint8_t> old(1000, 0x42);
    ASSERT_TRUE(writeBytes(out, old));
    RunOptions limited;
    // Below the 109658 bytes of a new mission, so the write of that one starts and then fails part
    // of the way through. Going past this limit raises SIGXFSZ, which by default kills the
    // process; the expected status 1 with "File too large" means that the tool has to get the
    // error back from the write instead.
    limited.fileSizeLimit = 60000;
    expectFailure(runCli({"copy", in, out}, limited), 1, {"\"" + out + "\"", "File too large"});
    EXPECT_TRUE(readBytes(out) == old);
    const std::string fresh = dir.file("fresh.tie");
    // The same failure with no old file at that name: the cut-off output must not appear either,
    // which the listing below confirms.
    expectFailure(runCli({"new", fresh}, limited), 1, {"\"" + fresh + "\"", "File too large"});
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.tie", "out.tie"}));
}

TEST_F(CliTest, FullStandardOutputIsAFailure) {
    // Writes to this device fail as if the disk were full. Systems that lack it can't run the
    // case.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(runCli({"new", in}).status, 0);
    RunOptions full;
    full.stdoutPath = "/dev/full";
    for (const char* command : {"dump", "info"}) {
        SCOPED_TRACE(command);
        // With a stdoutPath nothing is captured, so the check for empty output inside
        // expectFailure holds by itself here; the status and the message are what count.
        expectFailure(runCli({command, in}, full), 1, {"standard output"});
    }
}

// A reader that stops early (| head) ends the tool with status 1, quietly,
// not with SIGPIPE.
TEST_F(CliTest, ClosedPipeIsAQuietFailure) {
    MissionShape s;
    s.flightGroups = 300;
    ASSERT_TRUE(writeBytes(in, makeMissionBytes(s)));
    RunOptions closed;
    closed.closedPipe = true;
    for (const char* command : {"dump", "info"}) {
        SCOPED_TRACE(command);
        const RunResult r = runCli({command, in}, closed);
        // A tool ended by SIGPIPE would show as 141 here. Standard error must be empty because
        // stopping early is the reader's choice and not a fault to report.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
    }
    // A short text fails too: with no reader the first write already gets the error, whatever its
    // size.
    const RunResult help = runCli({"--help"}, closed);
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err, "");
}

TEST_F(CliTest, InfoNotesBytesThatWillNotBeSaved) {
    MissionShape s;
    s.flightGroups = 1;
    s.trailingBytes = 12;
    ASSERT_TRUE(writeBytes(in, makeMissionBytes(s)));
    const RunResult r = runCli({"info", in});
    EXPECT_EQ(r.status, 0) << r.err;
    // info tells it on standard output as part of its report and still ends with 0, whereas copy
    // prints a warning on standard error. The newlines in the pattern make sure that it is a whole
    // line.
    EXPECT_NE(r.out.find("\nNote: 12 bytes after the end of the mission will not be saved.\n"), std::string::npos)
        << r.out;
}

// Only a plain file is replaced: a device, a named pipe or a folder, directly
// or through a link, is refused and left as it was.
TEST_F(CliTest, OutputThatIsNotAFileIsRefused) {
    ASSERT_TRUE(writeBytes(in, standardImage().bytes));
    // Making a device node needs privileges most users lack, so the device cases are added only
    // where it works. 1 and 3 are the numbers of the null device on Linux.
    const bool device = mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // Opening a named pipe for writing waits until someone reads it. A tool that opened its output
    // before looking at its kind would hang here.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    std::vector<std::pair<std::string, std::string>> targets = {{"fifo", "a named pipe"}, {"folder", "a folder"}};
    if (device) targets.push_back({"null", "a device"});
    // The count is taken before the loop because the body appends to the same list: with
    // targets.size() in the condition the links would get links of their own without end. Elements
    // are reached by index, since an append may move them.
    for (std::size_t i = 0, n = targets.size(); i < n; ++i) {
        const std::string linkName = "to-" + targets[i].first;
        ASSERT_EQ(symlink(targets[i].first.c_str(), dir.file(linkName).c_str()), 0);
        targets.push_back({linkName, targets[i].second});
    }
    const auto before = sortedEntries(dir);
    for (const auto& [name, kind] : targets) {
        // --force stands before the command here, which the tool accepts, and it must not lift
        // this refusal: it is meant for files that exist or are read-only.
        for (const auto& args : std::vector<std::vector<std::string>>{{"copy", in, dir.file(name)},
                                                                     {"--force", "new", dir.file(name)}}) {
            SCOPED_TRACE(name + " " + args[0]);
            expectFailure(runCli(args), 1, {"\"" + dir.file(name) + "\"", kind + ", not a mission file"});
        }
    }
    EXPECT_EQ(sortedEntries(dir), before);
    struct stat st;
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
    // The bytes of a pipe can't be compared, so its kind is: a save that renamed a new file over
    // the name would have left a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (device) {
        ASSERT_EQ(lstat(dir.file("null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST_F(CliTest, ReadOnlyOutputNeedsForce) {
    ASSERT_TRUE(writeBytes(in, standardImage().bytes));
    const std::string json = dir.file("in.json");
    ASSERT_EQ(runCli({"export", in, "-o", json}).status, 0);
    const std::vector<std::uint8_t> old(500, 0x42);
    ASSERT_TRUE(writeBytes(out, old));
    // A file's mode does not stop a rename over it, which needs write permission on the folder
    // only. The refusal must therefore come from a look at the file's mode and not from a failing
    // write.
    ASSERT_EQ(chmod(out.c_str(), 0444), 0);
    for (const auto& args : std::vector<std::vector<std::string>>{{"copy", in, out}, {"new", out}, {"import", json, out}}) {
        SCOPED_TRACE(args[0]);
        expectFailure(runCli(args), 1, {"Cannot save \"" + out + "\": it is read-only; give --force to replace it."});
        EXPECT_TRUE(readBytes(out) == old);
    }
    // --force means the same to each: replace it, keep it read-only, keep the old one.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"copy", "--force", in, out}, {"new", "--force", out}, {"import", "--force", json, out}}) {
        SCOPED_TRACE(args[0]);
        // For an ordinary user the first write fails on the read-only file, so the mode is opened
        // up and the write tried again; for root the first one works. Either way the old bytes are
        // back, and the next line makes the file read-only again for this round.
        ASSERT_TRUE(writeBytes(out, old) || (chmod(out.c_str(), 0644) == 0 && writeBytes(out, old)));
        ASSERT_EQ(chmod(out.c_str(), 0444), 0);
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        MissionDocument written;
        // The three commands write different missions, so it is enough here that the result can be
        // read as one.
        EXPECT_TRUE(written.read(out).ok());
        EXPECT_TRUE(readBytes(out + ".bak") == old);
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);  // still read-only
    }
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.json", "in.tie", "out.tie", "out.tie.bak"}));
    // Only the commands that write a mission take the save options.
    for (const char* option : {"--force", "--no-backup"}) {
        const RunResult r = runCli({"info", option, in});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find(std::string("'") + option + "' is only for new, copy, import, paste and move"), std::string::npos) << r.err;
    }
}

// ------------------------------------------------------------------ usage

TEST_F(CliTest, UsageErrorsExitWithTwoAndTouchNothing) {
    // Each line breaks the usage in one way: no command, an unknown one, one in the wrong case,
    // too few or too many files, or an option that is unknown, repeated, without its value or not
    // meant for that command. After "--" even "--help" is an ordinary word, and it names no
    // command.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"NEW", "a.tie"},
        {"new"},
        {"new", "a.tie", "b.tie"},
        {"copy", "a.tie"},
        {"copy", "a.tie", "b.tie", "c.tie"},
        {"info"},
        {"dump", "a.tie", "b.tie"},
        {"--frob"},
        {"-x", "new", "a.tie"},
        {"new", "a.tie", "--verbose"},
        {"--", "--help"},
        {"check"},
        {"--json", "check"},
        {"--json", "info", "a.tie"},
        {"dump", "a.tie", "--json"},
        {"check", "a.tie", "--jsn"},
        {"info", "a.tie", "-o", "b.json"},
        {"copy", "a.tie", "b.tie", "--schema"},
        {"export"},
        {"export", "a.tie", "-o"},
        {"export", "a.tie", "-o", "b.json", "-o", "c.json"},
        {"export", "--schema", "a.tie"},
        {"import", "a.json"},
        {"flow"},
        {"flow", "a.tie", "b.tie"},
        {"flow", "a.tie", "-o", "b.txt"},
    };
    RunOptions inDir;
    // The names in the cases are relative, so a file made by mistake would land in the folder that
    // is listed at the end. None of the inputs exists there, and status 2 instead of 1 shows that
    // the command line is refused before any file is looked for.
    inDir.cwd = dir.path();
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        // No fragments are given: only the status, the single line and its prefix are fixed, not
        // the wording.
        expectFailure(runCli(args, inDir), 2, {});
    }
    EXPECT_EQ(sortedEntries(dir), std::vector<std::string>{});
}

TEST_F(CliTest, HelpAndVersion) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const RunResult r = runCli({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with("Usage: vessik-cli")) << r.out;
        for (const char* usage : {"new OUT", "info FILE", "dump FILE", "copy IN OUT", "check FILE...", "export IN [-o OUT]",
                                  "export --schema", "import IN OUT", "flow FILE", "vessik-flow", "--json", "--version", "--force",
                                  "--no-backup", "OUT.bak"})
            EXPECT_NE(r.out.find(usage), std::string::npos) << usage;
    }
    const RunResult v = runCli({"--version"});
    EXPECT_EQ(v.status, 0);
    // The version is joined by the compiler, so VESSIK_VERSION has to be a string literal. The
    // comparison is of the whole output, with its newline.
    EXPECT_EQ(v.out, "vessik-cli " VESSIK_VERSION "\n");
}

// Names as any script may hold them: spaces, accents and characters outside
// every single-byte code page reach the file system unchanged, in the
// messages too.
TEST_F(CliTest, FileNamesInAnyScriptAreKept) {
    // The name is spelled as UTF-8 bytes. A hexadecimal escape takes in all the hexadecimal digits
    // that follow it, so the character after one must not be a digit or a letter from a to f; here
    // an s, a space and a dot end them.
    const std::string name = dir.file("m\xC3\xBCssion \xE2\x9C\x93 \xE5\x90\x8D.tie");  // "müssion ✓ 名.tie"
    const std::string copy = dir.file("\xCE\xB1\xCE\xB2.tie");                           // "αβ.tie"
    ASSERT_EQ(runCli({"new", name}).status, 0);
    EXPECT_EQ(readBytes(name).size(), 109658u);
    const RunResult r = runCli({"copy", name, copy});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(copy), readBytes(name));
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"m\xC3\xBCssion \xE2\x9C\x93 \xE5\x90\x8D.tie", "\xCE\xB1\xCE\xB2.tie"}));
    expectFailure(runCli({"info", copy + ".gone"}), 1, {"\"" + copy + ".gone\""});
    // The fragment names the mission it came from.
    const RunResult exported = runCli({"export", "--groups", "1", name});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("m\xC3\xBCssion \xE2\x9C\x93 \xE5\x90\x8D.tie\",\n"), std::string::npos) << exported.out;
}

TEST_F(CliTest, DoubleDashLetsAFileNameStartWithADash) {
    RunOptions inDir;
    // The names must be relative for this: a full path would begin with the folder's path and not
    // with the dash that is to be tried.
    inDir.cwd = dir.path();
    EXPECT_EQ(runCli({"new", "--", "-odd.tie"}, inDir).status, 0);
    EXPECT_EQ(readBytes(dir.file("-odd.tie")).size(), 109658u);
    const RunResult r = runCli({"info", "--", "-odd.tie"}, inDir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Flight group 1: (1) X-wing Unnamed\n"), std::string::npos) << r.out;
}

// ------------------------------------------------------------------- dump

QJsonObject dumpOf(const std::string& path) {
    // Runs dump and returns the parsed object. The checks are EXPECT because ASSERT can't be used
    // in a function that returns a value; when the output is no JSON object the caller gets an
    // empty one, whose missing keys then fail the caller's own checks.
    const RunResult r = runCli({"dump", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// A numeric key of the dump and where its value lies, relative to a record base.
struct NumberField {
    const char* key;
    std::size_t offset;
    bool word;  // signed 16-bit, else unsigned byte
};
// Take the offset from the layout's own field, so the tables below hold no numbers of their own.
// The helper chosen says how the value is read: u8 as one unsigned byte, i16 as a signed word.
NumberField u8(const char* key, ByteField f) { return {key, f.offset, false}; }
NumberField i16(const char* key, WordField f) { return {key, f.offset, true}; }

// Lists the numeric keys of a flight group. It serves both as the set of keys that must be there
// and as the places to compare with, so a number added to the dump has to be added here, or the
// key check in expectNumbers fails.
const std::vector<NumberField> kFgNumbers = {
    u8("RoleAux1", fgrec::RoleAux1),
    u8("RoleAux2", fgrec::RoleAux2),
    u8("RoleAux3", fgrec::RoleAux3),
    u8("Role", fgrec::Role),
    u8("CraftCountCopy", fgrec::CraftCountCopy),
    u8("CraftType", fgrec::CraftType),
    u8("CraftCount", fgrec::CraftCount),
    u8("Status", fgrec::Status),
    u8("Warhead", fgrec::Warhead),
    u8("Beam", fgrec::Beam),
    u8("Iff", fgrec::Iff),
    u8("Team", fgrec::Team),
    u8("AiRank", fgrec::AiRank),
    u8("GlobalGroup", fgrec::GlobalGroup),
    u8("PlayerNumber", fgrec::PlayerNumber),
    u8("Preset129", fgrec::Preset129),
    u8("ArrivalAndOr", fgrec::ArrivalAndOr),
    u8("ArrivalDelayMinutes", fgrec::ArrivalDelayMinutes),
    u8("ArrivalDelaySeconds", fgrec::ArrivalDelaySeconds),
    u8("DepartureAndOr", fgrec::DepartureAndOr),
    u8("DepartureTimerMinutes", fgrec::DepartureTimerMinutes),
    u8("DepartureTimerSeconds", fgrec::DepartureTimerSeconds),
    u8("ArrivalMothership", fgrec::ArrivalMothership),
    u8("ArrivalViaMothership", fgrec::ArrivalViaMothership),
    u8("DepartureMothership", fgrec::DepartureMothership),
    u8("DepartureViaMothership", fgrec::DepartureViaMothership),
};
// The four triggers of a flight group have the same layout, given by the next table. Only their
// place in the record differs, which is the offset held here.
const std::vector<std::pair<const char*, std::size_t>> kTriggers = {
    {"ArrivalTrigger1", fgrec::ArrivalTrigger1},
    {"ArrivalTrigger2", fgrec::ArrivalTrigger2},
    {"DepartureTrigger1", fgrec::DepartureTrigger1},
    {"DepartureTrigger2", fgrec::DepartureTrigger2},
};
const std::vector<NumberField> kTriggerNumbers = {
    u8("Condition", trigger::Condition),
    u8("TargetClass", trigger::TargetClass),
    u8("TargetIndex", trigger::TargetIndex),
    u8("Amount", trigger::Amount),
};
const std::vector<NumberField> kOrderNumbers = {
    u8("OrderType", order::OrderType),       u8("Throttle", order::Throttle),
    u8("Parameter1", order::Parameter1),     u8("Parameter2", order::Parameter2),
    u8("Target1Class", order::Target1Class), u8("Target1Index", order::Target1Index),
    u8("Target2Class", order::Target2Class), u8("Target2Index", order::Target2Index),
    u8("Target3Class", order::Target3Class), u8("Target3Index", order::Target3Index),
    u8("Target4Class", order::Target4Class), u8("Target4Index", order::Target4Index),
    i16("Targets12Both", order::Targets12Both), i16("Targets34Both", order::Targets34Both),
    u8("OrderU1", order::OrderU1),           u8("OrderU2", order::OrderU2),
    u8("OrderU3", order::OrderU3),           u8("OrderU4", order::OrderU4),
};
const std::vector<NumberField> kPointNumbers = {
    i16("X", point::X), i16("Y", point::Y), i16("Z", point::Z), i16("Enabled", point::Enabled)};
const std::vector<NumberField> kGoalNumbers = {
    u8("GoalKind", goal::GoalKind),     u8("GoalCondition", goal::GoalCondition), u8("GoalAmount", goal::GoalAmount),
    u8("GoalPoints", goal::GoalPoints), u8("GoalTeam1Flag", goal::GoalTeam1Flag),
};

// Puts the extra keys, which are no plain numbers, beside those of the table. The result is sorted
// because QJsonObject::keys() gives its keys in sorted order.
QStringList keysOf(const std::vector<NumberField>& fields, QStringList extra = {}) {
    for (const auto& f : fields) extra.push_back(f.key);
    extra.sort();
    return extra;
}

std::string str(const QStringList& list) { return list.join(",").toStdString(); }

// Every key of the table holds the number the file holds at base + offset,
// and the object has exactly the expected keys.
void expectNumbers(const QJsonObject& obj, const MissionImage& image, std::size_t base,
                   const std::vector<NumberField>& fields, const QStringList& extraKeys = {}) {
    EXPECT_EQ(str(obj.keys()), str(keysOf(fields, extraKeys)));
    for (const auto& f : fields) {
        const QJsonValue v = obj.value(f.key);
        // The expected value is read from the file image directly, not through the model, so a
        // wrong offset or a wrong sign in the program's own reading can't hide on both sides.
        const int expected = f.word ? image.word(base + f.offset) : image.bytes[base + f.offset];
        EXPECT_TRUE(v.isDouble()) << f.key;
        // The default of -99999 lies outside the range of a byte and of a signed word, so a
        // missing key or a value that is no whole number can't match by chance.
        EXPECT_EQ(v.toInteger(-99999), expected) << f.key << " at file offset " << base + f.offset;
    }
}

QString tableText(const MissionImage& image, std::size_t entry) {
    const int length = image.word(entry);
    // A length of zero or less means no text, and nothing behind it is read. Otherwise the text
    // ends at the given length or at the first zero byte, whichever comes first.
    return length > 0 ? image.text(entry + 2, static_cast<std::size_t>(length)) : QString();
}

void expectDumpMatchesFile(const MissionImage& image, const QJsonObject& dump) {
    // expectNumbers demands the exact set of keys, so those that this table does not cover have to
    // be named as extra ones.
    expectNumbers(dump, image, 0,
                  {i16("PlatformId", hdr::PlatformId), i16("FlightGroupCount", hdr::FlightGroupCount),
                   i16("MessageCount", hdr::MessageCount), u8("HeaderPreset8", hdr::HeaderPreset8)},
                  {"RegionNames", "PlayerStartLocation", "FlightGroups", "BriefingTags", "BriefingStrings"});
    // The start location counts from the header rest and not from the start of the file, so the
    // same object is checked a second time with another base, and the keys checked above now move
    // to the extra ones.
    expectNumbers(dump, image, image.headerRest(), {u8("PlayerStartLocation", hdrrest::PlayerStartLocation)},
                  {"PlatformId", "FlightGroupCount", "MessageCount", "HeaderPreset8", "RegionNames", "FlightGroups",
                   "BriefingTags", "BriefingStrings"});
    const QJsonArray regions = dump["RegionNames"].toArray();
    ASSERT_EQ(regions.size(), 4);
    for (std::size_t r = 0; r < 4; ++r) {
        const TextField f = hdr::regionName(r);
        EXPECT_EQ(regions[r].toString().toStdString(), image.text(f.offset, f.width).toStdString()) << "region " << r;
    }

    const QJsonArray fgs = dump["FlightGroups"].toArray();
    ASSERT_EQ(fgs.size(), image.word(hdr::FlightGroupCount.offset));
    for (int n = 1; n <= fgs.size(); ++n) {
        SCOPED_TRACE("flight group " + std::to_string(n));
        const QJsonObject fg = fgs[n - 1].toObject();
        // The JSON array counts from 0 and the image's flight groups from 1, hence n - 1 above and
        // n here.
        const std::size_t base = image.fg(n);
        QStringList extra = {"Number", "Name", "Cargo", "CraftName", "Orders", "Goals", "StartPoints"};
        for (const auto& t : kTriggers) extra.push_back(t.first);
        expectNumbers(fg, image, base, kFgNumbers, extra);
        EXPECT_EQ(fg["Number"].toInt(), n);
        EXPECT_EQ(fg["Name"].toString(), image.text(base + fgrec::Name.offset, fgrec::Name.width));
        EXPECT_EQ(fg["Cargo"].toString(), image.text(base + fgrec::Cargo.offset, fgrec::Cargo.width));
        // The name comes from the same table the program uses. This proves that the right byte is
        // looked up, not that the names themselves are right.
        EXPECT_EQ(fg["CraftName"].toString().toStdString(),
                  vocab::craftName(image.bytes[base + fgrec::CraftType.offset]));
        for (const auto& [name, at] : kTriggers) {
            SCOPED_TRACE(name);
            expectNumbers(fg[name].toObject(), image, base + at, kTriggerNumbers);
        }
        const QJsonArray orders = fg["Orders"].toArray();
        ASSERT_EQ(orders.size(), 16);
        // Order slots and their points count from 1 in the layout functions and from 0 in the JSON
        // arrays.
        for (std::size_t s = 1; s <= 16; ++s) {
            SCOPED_TRACE("order slot " + std::to_string(s));
            const QJsonObject o = orders[static_cast<int>(s - 1)].toObject();
            expectNumbers(o, image, base + fgrec::orderBase(s), kOrderNumbers, {"Slot", "OrderTypeName", "OrderPoints"});
            EXPECT_EQ(o["Slot"].toInt(), static_cast<int>(s));
            const QJsonArray points = o["OrderPoints"].toArray();
            ASSERT_EQ(points.size(), 8);
            for (std::size_t p = 1; p <= 8; ++p) {
                SCOPED_TRACE("point " + std::to_string(p));
                expectNumbers(points[static_cast<int>(p - 1)].toObject(), image,
                              base + fgrec::orderBase(s) + order::pointBase(p), kPointNumbers);
            }
        }
        const QJsonArray goals = fg["Goals"].toArray();
        ASSERT_EQ(goals.size(), 8);
        // Goals count from 0 in both places, unlike the order slots and the points.
        for (std::size_t g = 0; g < 8; ++g) {
            SCOPED_TRACE("goal " + std::to_string(g));
            expectNumbers(goals[static_cast<int>(g)].toObject(), image, base + fgrec::goalBase(g), kGoalNumbers);
        }
        const QJsonArray starts = fg["StartPoints"].toArray();
        ASSERT_EQ(starts.size(), 4);
        for (std::size_t p = 1; p <= 4; ++p) {
            SCOPED_TRACE("start point " + std::to_string(p));
            const QJsonObject sp = starts[static_cast<int>(p - 1)].toObject();
            // A start point has the same four words as an order point. Its region is a byte kept
            // elsewhere in the flight group, so it is named as an extra key and compared on the
            // next line.
            expectNumbers(sp, image, base + fgrec::startPointBase(p), kPointNumbers, {"Region"});
            EXPECT_EQ(sp["Region"].toInteger(-1), image.bytes[base + fgrec::startPointRegion(p).offset]);
        }
    }

    // The second member is the index in bounds of the table's first entry: 7 for the tags and 7 +
    // 128 = 135 for the strings.
    for (const auto& [key, first] : {std::pair{"BriefingTags", std::size_t{7}},
                                     std::pair{"BriefingStrings", std::size_t{7} + block::kStringTableEntries}}) {
        const QJsonArray texts = dump[key].toArray();
        ASSERT_EQ(texts.size(), 128) << key;
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(texts[i].toString(), tableText(image, image.bounds[first + static_cast<std::size_t>(i)]))
                << key << " " << i;
    }
}

// Random bytes everywhere: every key must show the bytes of its own field,
// bytes unsigned and words signed.
TEST_F(CliTest, DumpShowsEveryFieldOfTheFile) {
    for (const int fgCount : {3, 0}) {
        SCOPED_TRACE(std::to_string(fgCount) + " flight groups");
        MissionShape s;
        s.flightGroups = fgCount;
        // With 0 groups there are no messages either, so the blocks behind the header move to
        // their earliest offsets. The seed differs as well, 80 for three groups and 77 for none.
        s.messages = fgCount ? 2 : 0;
        s.seed = 77u + static_cast<std::uint32_t>(fgCount);
        const MissionImage image(s);
        ASSERT_TRUE(writeBytes(in, image.bytes));
        expectDumpMatchesFile(image, dumpOf(in));
    }
}

TEST_F(CliTest, DumpOfChosenValues) {
    MissionShape s;
    s.tagLengths = {300, -7, 0};
    s.stringLengths = {20};
    MissionImage image(s);
    image.putWord(hdr::PlatformId.offset, -2);
    image.putText(hdr::regionName(0).offset, 36, std::string(36, 'R'));  // full width, no zero byte
    image.putText(hdr::regionName(1).offset, 36, "Deep \xB5 field");
    image.putByte(image.headerRest() + hdrrest::PlayerStartLocation.offset, 200);

    const std::size_t fg = image.fg(2);
    // The length of 12 is given because the literal holds a zero: 7 characters, the zero and 4 of
    // junk. put, unlike putText, writes just these and leaves the rest of the field random.
    image.put(fg + fgrec::Name.offset, std::string("Ch\xE2teau\0junk", 12));  // junk after the zero is not text
    image.putText(fg + fgrec::Cargo.offset, 20, "Quote\" back\\ tab\t!!");  // 20 characters, no zero byte
    // Beyond the 232 named craft types, so the dump has to use the placeholder name with the
    // number in it.
    image.putByte(fg + fgrec::CraftType.offset, 240);
    image.putByte(fg + fgrec::ArrivalMothership.offset, 200);
    const std::size_t trig = fg + fgrec::DepartureTrigger2;
    image.putBytes(trig, {{trigger::Condition, 255}, {trigger::TargetClass, 1}, {trigger::TargetIndex, 2},
                          {trigger::Amount, 3}});
    // orderSlot counts region and order from 0: 1 * 4 + 2 + 1 = slot 7, which is Orders[6] in the
    // dump.
    const std::size_t ord = fg + fgrec::orderBase(fgrec::orderSlot(1, 2));  // region 2, order 3: slot 7
    image.putWord(ord + order::Targets12Both.offset, -2);
    const std::size_t pt = ord + order::pointBase(3);
    image.putWords(pt, {{point::X, -1234}, {point::Y, 32767}, {point::Z, -32768}, {point::Enabled, 1}});
    // goalBase counts from 0, so this is Goals[4], while startPointBase(4) below counts from 1 and
    // is StartPoints[3].
    const std::size_t gl = fg + fgrec::goalBase(4);
    image.putBytes(gl, {{goal::GoalKind, 3}, {goal::GoalCondition, 250}, {goal::GoalAmount, 7}, {goal::GoalPoints, 255},
                        {goal::GoalTeam1Flag, 1}});
    const std::size_t sp = fg + fgrec::startPointBase(4);
    image.putWords(sp, {{point::X, -1}, {point::Y, 0}, {point::Z, 160}, {point::Enabled, -1}});
    image.putByte(fg + fgrec::startPointRegion(4).offset, 3);

    std::string longTag;
    // Runs through the 224 values from 0x20 to 0xFF and then starts again at 0x20. Zero does not
    // occur, so all 300 characters must come out and none is cut off.
    for (int i = 0; i < 300; ++i) longTag.push_back(static_cast<char>(0x20 + i % 0xE0));  // ASCII and Latin-1
    image.put(image.tag(0) + 2, longTag);
    // Fills the 20 bytes of the entry: 5 characters, a zero, 13 more and the literal's own final
    // zero. The length word still says 20, but the dump must stop at the first zero.
    image.put(image.string(0) + 2, std::string("Short\0hidden text!!", 20));
    ASSERT_TRUE(writeBytes(in, image.bytes));

    const QJsonObject d = dumpOf(in);
    EXPECT_EQ(d["PlatformId"].toInt(), -2);
    EXPECT_EQ(d["PlayerStartLocation"].toInt(), 200);
    EXPECT_EQ(d["RegionNames"][0].toString(), QString(36, 'R'));
    EXPECT_EQ(d["RegionNames"][1].toString(), QString::fromUtf8("Deep µ field"));

    const QJsonObject f = d["FlightGroups"][1].toObject();
    EXPECT_EQ(f["Number"].toInt(), 2);
    EXPECT_EQ(f["Name"].toString(), QString::fromUtf8("Château"));
    EXPECT_EQ(f["Cargo"].toString(), QString::fromUtf8("Quote\" back\\ tab\t!!"));
    EXPECT_EQ(f["CraftType"].toInt(), 240);
    EXPECT_EQ(f["CraftName"].toString(), "Unknown craft 240");
    EXPECT_EQ(f["ArrivalMothership"].toInt(), 200);
    EXPECT_EQ(f["DepartureTrigger2"].toObject(),
              QJsonObject({{"Condition", 255}, {"TargetClass", 1}, {"TargetIndex", 2}, {"Amount", 3}}));
    const QJsonObject o = f["Orders"][6].toObject();
    EXPECT_EQ(o["Slot"].toInt(), 7);
    EXPECT_EQ(o["Targets12Both"].toInt(), -2);
    EXPECT_EQ(o["OrderPoints"][2].toObject(), QJsonObject({{"X", -1234}, {"Y", 32767}, {"Z", -32768}, {"Enabled", 1}}));
    EXPECT_EQ(f["Goals"][4].toObject(), QJsonObject({{"GoalKind", 3}, {"GoalCondition", 250}, {"GoalAmount", 7},
                                                     {"GoalPoints", 255}, {"GoalTeam1Flag", 1}}));
    EXPECT_EQ(f["StartPoints"][3].toObject(),
              QJsonObject({{"X", -1}, {"Y", 0}, {"Z", 160}, {"Enabled", -1}, {"Region", 3}}));

    EXPECT_EQ(d["BriefingTags"][0].toString(), QString::fromLatin1(longTag.data(), 300));
    EXPECT_EQ(d["BriefingTags"][1].toString(), "");  // negative length: no characters
    EXPECT_EQ(d["BriefingTags"][2].toString(), "");
    EXPECT_EQ(d["BriefingStrings"][0].toString(), "Short");
}

// -------------------------------------------------------------------- info

TEST_F(CliTest, InfoSummarisesTheMission) {
    MissionShape s;
    s.flightGroups = 3;
    s.messages = 4;
    MissionImage image(s);
    // The names are Latin-1 in the file, while the output expected below is UTF-8, so the single
    // byte E9 comes out as the two bytes of an accented e.
    const char* regions[] = {"Outer rim", "Caf\xE9", "", "Region 4"};
    for (std::size_t r = 0; r < 4; ++r) image.putText(hdr::regionName(r).offset, 36, regions[r]);
    image.putByte(image.headerRest() + hdrrest::PlayerStartLocation.offset, 7);
    const struct {
        const char* name;
        int craft;
        // Picked for the edges: a craft type without a name, a count of 0, a count of 255 that
        // must not turn negative, an empty name, and a tab that has to be shown as \x09.
        int count;
    } groups[] = {{"Red", 1, 12}, {"Odd\tname \xE9", 240, 0}, {"", 1, 255}};
    for (int n = 1; n <= 3; ++n) {
        image.putText(image.fg(n) + fgrec::Name.offset, 20, groups[n - 1].name);
        image.putByte(image.fg(n) + fgrec::CraftType.offset, static_cast<std::uint8_t>(groups[n - 1].craft));
        image.putByte(image.fg(n) + fgrec::CraftCount.offset, static_cast<std::uint8_t>(groups[n - 1].count));
    }
    ASSERT_TRUE(writeBytes(in, image.bytes));
    const RunResult r = runCli({"info", in});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Flight groups: 3\n"
              "Messages: 4\n"
              "Region 1: Outer rim\n"
              "Region 2: Café\n"
              "Region 3:\n"
              "Region 4: Region 4\n"
              "Start location: Family base\n"
              "Flight group 1: (12) X-wing Red\n"
              "Flight group 2: (0) Unknown craft 240 Odd\\x09name é\n"
              "Flight group 3: (255) X-wing \n");
}

// The start location shows its label, or its number where the list has none.
TEST_F(CliTest, InfoStartLocation) {
    // The label list has 11 rows, 0 to 10. Of these 0, 3 and 10 must still be shown as numbers,
    // and 11 and 255 lie beyond the list.
    const std::pair<int, std::string> cases[] = {
        {6, "Calamari cruiser hangar"}, {7, "Family base"}, {0, "0"}, {3, "3"}, {10, "10"}, {11, "11"}, {255, "255"}};
    MissionShape s;
    s.flightGroups = 0;
    MissionImage image(s);
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        image.putByte(image.headerRest() + hdrrest::PlayerStartLocation.offset, static_cast<std::uint8_t>(value));
        ASSERT_TRUE(writeBytes(in, image.bytes));
        const RunResult r = runCli({"info", in});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\nStart location: " + shown + "\n"), std::string::npos) << r.out;
        // The shape has no flight groups, so no line for one may appear.
        EXPECT_EQ(r.out.find("Flight group 1"), std::string::npos);
    }
}

// ------------------------------------------------------------------- check

// Three missions written by the model: one clean, one with warnings only
// (an empty name, a group of no craft), one with errors as well.
class CheckCommand : public CliTest {
protected:
    void SetUp() override {
        // One document is changed step by step and written three times, so each file holds the
        // faults of the one before it: errors.tie has the two warnings as well. The order of these
        // steps is part of what the expected texts rely on.
        MissionDocument doc;
        doc.newMission();
        ASSERT_TRUE(doc.write(clean));
        doc.setFgName(1, "");
        doc.addFlightGroup();
        ops::setCraftCount(doc, 2, 0);
        ASSERT_TRUE(doc.write(warnings));
        doc.setByte(2, fgrec::Iff, 9);
        // The number is stored from 0, so 6 names flight group 7. The mission has 2, which makes
        // the link a broken one once the flag says that it is used.
        doc.setByte(2, fgrec::DepartureViaMothership, 1);
        doc.setByte(2, fgrec::DepartureMothership, 6);
        // Takes the player from the only group that had one, which gives the error that belongs to
        // the mission as a whole.
        doc.setByte(1, fgrec::PlayerNumber, 0);
        ASSERT_TRUE(doc.write(errors));
    }
    const std::string clean = dir.file("clean.tie");
    const std::string warnings = dir.file("warnings.tie");
    const std::string errors = dir.file("errors.tie");
};

TEST_F(CheckCommand, OneLinePerProblemAndTheExitStatus) {
    // The lines follow the flight groups, the mission's own problems first, and not the severity:
    // warnings and errors are mixed.
    const std::string warningLines = warnings + ": FG 1: General > Name: warning: the name is empty\n" + warnings +
                                     ": FG 2: General > Count: warning: the craft count is 0\n";
    const std::string errorLines =
        errors + ": mission: General > Player: error: no flight group is flown by player 1\n" + errors +
        ": FG 1: General > Name: warning: the name is empty\n" + errors +
        ": FG 2: General > Count: warning: the craft count is 0\n" + errors +
        ": FG 2: General > IFF: error: IFF 9 is beyond its list (0 to 5)\n" + errors +
        ": FG 2: Departure > Mothership: error: names flight group 7, but the mission has 2\n";
    // The status is 1 as soon as one file has an error, wherever it stands in the list; warnings
    // alone leave it at 0. The lines come in the order in which the files were given.
    const struct {
        std::vector<std::string> files;
        int status;
        std::string out;
    } cases[] = {
        {{clean}, 0, ""},
        {{warnings}, 0, warningLines},
        {{errors}, 1, errorLines},
        {{clean, warnings}, 0, warningLines},
        {{errors, clean, warnings}, 1, errorLines + warningLines},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

// An unreadable file reads as it does for info; the others are still checked.
// A script that edits the text form can set the count without its copy;
// the check says so.
TEST_F(CheckCommand, ScriptedCountWithoutItsCopyIsWarned) {
    const std::string text = dir.file("clean.json"), edited = dir.file("edited.tie");
    ASSERT_EQ(runCli({"export", clean, "-o", text}).status, 0);
    std::string json = fileText(text);
    // The text must match the export's own spacing. The comma belongs to it, so that a count such
    // as 12 would not match.
    const std::string from = "\"CraftCount\": 1,";
    const auto at = json.find(from);
    ASSERT_NE(at, std::string::npos);
    json.replace(at, from.size(), "\"CraftCount\": 6,");
    {
        // The inner block ends the stream's life, which flushes and closes the file before import
        // reads it. The stream's name hides the fixture's out only in there.
        std::ofstream out(text, std::ios::binary | std::ios::trunc);
        out << json;
    }
    ASSERT_EQ(runCli({"import", text, edited}).status, 0);
    const RunResult r = runCli({"check", edited});
    EXPECT_EQ(r.status, 0);  // warnings only
    EXPECT_EQ(r.out, edited + ": FG 1: General > Count: warning: the count's copy holds 1, the count 6\n");
}

TEST_F(CheckCommand, UnreadableFileIsReportedAsInfoReportsIt) {
    const std::string missing = dir.file("missing.tie");
    const std::string truncated = dir.file("short.tie");
    // 700 zero bytes, too few for a whole mission, so the file exists but can't be read to its
    // end.
    ASSERT_TRUE(writeBytes(truncated, std::vector<std::uint8_t>(700, 0)));
    for (const std::string& bad : {missing, truncated}) {
        SCOPED_TRACE(bad);
        const RunResult info = runCli({"info", bad});
        ASSERT_EQ(info.status, 1);
        const RunResult alone = runCli({"check", bad});
        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(alone.out, "");
        EXPECT_EQ(alone.err, info.err);
        const RunResult among = runCli({"check", warnings, bad, clean});
        EXPECT_EQ(among.status, 1);
        EXPECT_EQ(among.err, info.err);
        // The two lines are the warnings of the first file; the clean one has none. So the
        // unreadable file in the middle neither hides the others' results nor adds a line to
        // standard output.
        EXPECT_EQ(std::count(among.out.begin(), among.out.end(), '\n'), 2) << among.out;
    }
}

QJsonObject checkJson(const std::vector<std::string>& files, int status) {
    std::vector<std::string> args{"check", "--json"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult r = runCli(args);
    EXPECT_EQ(r.status, status) << r.err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out;
    return doc.object();
}

TEST_F(CheckCommand, Json) {
    const std::string missing = dir.file("missing.tie");
    const QJsonObject all = checkJson({clean, errors, missing}, 1);
    // The totals add up the files that could be read. The missing one counts only as unreadable,
    // not as an error.
    EXPECT_EQ(all["errors"].toInt(), 3);
    EXPECT_EQ(all["warnings"].toInt(), 2);
    EXPECT_EQ(all["unreadable"].toInt(), 1);
    const QJsonArray files = all["files"].toArray();
    ASSERT_EQ(files.size(), 3);

    const QJsonObject cleanFile = files[0].toObject();
    EXPECT_EQ(cleanFile["file"].toString().toStdString(), clean);
    // The default of -1 tells a missing key from a real 0.
    EXPECT_EQ(cleanFile["errors"].toInt(-1), 0);
    EXPECT_TRUE(cleanFile["problems"].toArray().isEmpty());

    const QJsonObject errorFile = files[1].toObject();
    EXPECT_EQ(errorFile["errors"].toInt(), 3);
    EXPECT_EQ(errorFile["warnings"].toInt(), 2);
    const QJsonArray problems = errorFile["problems"].toArray();
    ASSERT_EQ(problems.size(), 5);
    const QJsonObject mothership = problems[4].toObject();
    // The whole object is compared, so a key added to the output must be added here too. Region,
    // order and item are 0 because this problem does not lie in an order or a list, and the name
    // is the one a new group gets.
    const QJsonObject expected{
        {"severity", "error"},
        {"check", "reference"},
        {"fg", 2},
        {"name", "Unnamed"},
        {"place", "departure"},
        {"region", 0},
        {"order", 0},
        {"item", 0},
        {"field", "DepartureMothership"},
        {"recordOffset", static_cast<int>(fgrec::DepartureMothership.offset)},
        {"path", "Departure > Mothership"},
        {"message", "names flight group 7, but the mission has 2"},
    };
    EXPECT_EQ(mothership, expected);
    EXPECT_EQ(problems[0].toObject()["fg"].toInt(-1), 0);  // the mission's own problem
    EXPECT_EQ(problems[1].toObject()["name"].toString(), "");

    const QJsonObject missingFile = files[2].toObject();
    EXPECT_TRUE(missingFile["error"].toString().contains("No such file")) << missingFile["error"].toString().toStdString();
    // A file that can't be read has an "error" text in place of the list, so a script can tell it
    // from a file without problems.
    EXPECT_FALSE(missingFile.contains("problems"));

    EXPECT_EQ(checkJson({warnings}, 0)["warnings"].toInt(), 2);
}

// ------------------------------------------------------------ flow

// FG 1 Lead at the start; FG 2 Second 0:30 after it; FG 3 Third 1:15 after
// FG 2, and leaves 3:00 after FG 1 has arrived; FG 4 Gold and FG 5
// Raider wait for each other, and FG 4 has a "must" goal that needs it.
void writeFlowMission(const std::string& path) {
    MissionDocument doc;
    doc.newMission();
    // A new mission already has one flight group, so four more make five.
    for (int i = 0; i < 4; ++i) doc.addFlightGroup();
    const char* names[] = {"Lead", "Second", "Third", "Gold", "Raider"};
    for (int fg = 1; fg <= 5; ++fg) {
        doc.setFgName(fg, names[fg - 1]);
        doc.setByte(fg, fgrec::PlayerNumber, fg == 1);
    }
    // Makes a group arrive once another one has. The target index is stored from 0, so waits(2, 1)
    // stores 0 for FG 1. Adding the trigger's offset to one of its fields gives that field's place
    // in the flight group.
    auto waits = [&](int fg, int on) {
        doc.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger1, 1);
        doc.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
        doc.setByte(fg, trigger::TargetIndex + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(on - 1));
    };
    waits(2, 1);
    doc.setByte(2, fgrec::ArrivalDelaySeconds, 30);
    waits(3, 2);
    // FG 3 arrives at 30 + 75 = 105 seconds, the 1:45 of the text form and the 105 of the JSON.
    doc.setByte(3, fgrec::ArrivalDelayMinutes, 1);
    doc.setByte(3, fgrec::ArrivalDelaySeconds, 15);
    // No target index is set here: the new group's own value already names FG 1, as the expected
    // WaitsFor of [1] shows. FG 1 arrives at 0:00, so with the 3 minutes of the timer FG 3 leaves
    // at 180 seconds.
    doc.setByte(3, trigger::Condition + fgrec::DepartureTrigger1, 1);
    doc.setByte(3, trigger::TargetClass + fgrec::DepartureTrigger1, vocab::kClassFlightGroup);
    doc.setByte(3, fgrec::DepartureTimerMinutes, 3);
    waits(4, 5);
    waits(5, 4);
    // goalBase counts from 0, so this is the group's second goal, which the output calls goal 2.
    doc.setByte(4, goal::GoalCondition + fgrec::goalBase(1), 2);
    ASSERT_TRUE(doc.write(path));
}

TEST_F(CliTest, FlowPrintsALinePerGroupAndTheGoals) {
    const std::string path = dir.file("flow.tie");
    writeFlowMission(path);
    const RunResult r = runCli({"flow", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "FG 1 Lead: arrives at 0:00 (exact); leaves at 0:00 (exact)\n"
              "FG 2 Second: arrives at 0:30 (exact) after FG 1 arrives; leaves at 0:30 at the earliest\n"
              "FG 3 Third: arrives at 1:45 (exact) after FG 2 arrives; leaves at 3:00 (exact)\n"
              "FG 4 Gold: never: waits for FG 5 Raider, which waits for FG 4\n"
              "FG 5 Raider: never: waits for FG 4 Gold, which waits for FG 5\n"
              "FG 4 Gold: goal 2 (must) can never be met\n");
}

TEST_F(CliTest, FlowJsonIsExactlyTheDocumentedForm) {
    const std::string path = dir.file("flow.tie");
    writeFlowMission(path);
    const RunResult r = runCli({"flow", "--json", path});
    EXPECT_EQ(r.status, 0) << r.err;
    auto group = [](int n, const char* name, const char* arrival, const char* departure) {
        return std::string("{\"Number\": ") + std::to_string(n) + ", \"Name\": \"" + name + "\", \"Arrival\": " + arrival +
               ", \"Departure\": " + departure + "}";
    };
    // The departure of a group that never arrives: no time, and nothing listed that it waits for,
    // because the arrival already names the cause.
    const char* never = "{\"Never\": true, \"EarliestSeconds\": null, \"Exact\": false, \"WaitsFor\": []}";
    EXPECT_EQ(r.out,
              "{\"format\": \"vessik-flow\", \"version\": 1, \"FlightGroups\": [" +
                  group(1, "Lead", "{\"Never\": false, \"EarliestSeconds\": 0, \"Exact\": true, \"WaitsFor\": []}",
                        "{\"Never\": false, \"EarliestSeconds\": 0, \"Exact\": true, \"WaitsFor\": []}") +
                  ", " +
                  group(2, "Second", "{\"Never\": false, \"EarliestSeconds\": 30, \"Exact\": true, \"WaitsFor\": [1]}",
                        "{\"Never\": false, \"EarliestSeconds\": 30, \"Exact\": false, \"WaitsFor\": []}") +
                  ", " +
                  group(3, "Third", "{\"Never\": false, \"EarliestSeconds\": 105, \"Exact\": true, \"WaitsFor\": [2]}",
                        "{\"Never\": false, \"EarliestSeconds\": 180, \"Exact\": true, \"WaitsFor\": [1]}") +
                  ", " +
                  group(4, "Gold", "{\"Never\": true, \"EarliestSeconds\": null, \"Exact\": false, \"WaitsFor\": [5]}",
                        never) +
                  ", " +
                  group(5, "Raider", "{\"Never\": true, \"EarliestSeconds\": null, \"Exact\": false, \"WaitsFor\": [4]}",
                        never) +
                  "], \"GoalsNeverMet\": [{\"Number\": 4, \"Goal\": 2, \"Kind\": \"must\"}]}\n");
}

// On random missions (every byte random, so every kind of trigger, link
// and method turns up) the JSON says what the model computes.
TEST_F(CliTest, FlowJsonAgreesWithTheModelOnRandomMissions) {
    for (const std::uint32_t seed : {3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        MissionDocument doc = testkit::randomMission(60, seed);
        ASSERT_EQ(doc.flightGroupCount(), 60);
        // Most groups name others within the mission or hold at the start,
        // so that chains form; the rest keep their random bytes.
        for (int fg = 1; fg <= 60; ++fg) {
            // Spreads the group numbers in a repeatable way. The product is unsigned and may wrap,
            // and the shift by 7 leaves at most 25 bits, so the int is not negative and the
            // remainders below are not either.
            const int pick = static_cast<int>((static_cast<std::uint32_t>(fg) * 2654435761u + seed) >> 7);
            if (pick % 5 == 4) continue;
            doc.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
            // Gives indexes 0 to 61, which name flight groups 1 to 62. The last two do not exist
            // in a mission of 60, so links that lead nowhere turn up as well.
            doc.setByte(fg, trigger::TargetIndex + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(pick % 62));
            // The order of the tests decides: a pick of 21 gets condition 2, since divisibility by
            // 3 is asked first, a pick of 14 gets 0, which holds at the start, and a pick of 16
            // gets 1, the target's arrival.
            doc.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger1, pick % 3 == 0 ? 2 : pick % 7 == 0 ? 0 : 1);
            // An odd pick gets a second condition that is always true and an even one a condition
            // that is never met, so how the two triggers are joined matters for the result.
            doc.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger2, pick % 2 ? 0 : 10);
            doc.setByte(fg, fgrec::ArrivalViaMothership, pick % 4 == 0);
            doc.setByte(fg, fgrec::ArrivalMothership, static_cast<std::uint8_t>(pick % 59));
        }
        const std::string path = dir.file("random.tie");
        ASSERT_TRUE(doc.write(path));
        const RunResult r = runCli({"flow", "--json", path});
        ASSERT_EQ(r.status, 0) << r.err;
        QJsonParseError error{};
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        // The model works on the same document in this process. The test therefore checks what the
        // command prints against the model, not whether the model's times are right.
        MissionFlow flow;
        flow.reset(doc);
        const QJsonArray groups = root["FlightGroups"].toArray();
        ASSERT_EQ(groups.size(), 60);
        int never = 0, exact = 0, bound = 0;
        // Compares one arrival or departure with its JSON and counts which kind it was. The list
        // of groups waited for must agree in its order too.
        auto same = [&](const QJsonObject& o, FlowTime t, const std::vector<int>& waits) {
            EXPECT_EQ(o["Never"].toBool(), t.never());
            if (t.never()) {
                ++never;
                EXPECT_TRUE(o["EarliestSeconds"].isNull());
            } else {
                ++(t.exact ? exact : bound);
                EXPECT_EQ(o["EarliestSeconds"].toInteger(-1), t.seconds);
                EXPECT_EQ(o["Exact"].toBool(), t.exact);
            }
            std::vector<int> listed;
            for (const QJsonValue v : o["WaitsFor"].toArray()) listed.push_back(v.toInt());
            EXPECT_EQ(listed, waits);
        };
        std::vector<std::pair<int, int>> goals;
        for (int fg = 1; fg <= 60; ++fg) {
            SCOPED_TRACE(fg);
            const QJsonObject g = groups[fg - 1].toObject();
            EXPECT_EQ(g["Number"].toInt(), fg);
            same(g["Arrival"].toObject(), flow.arrival(fg), flow.waitsFor(fg));
            same(g["Departure"].toObject(), flow.departure(fg), flow.departureWaitsFor(fg));
            for (const GoalNeverMet& m : flow.goalsNeverMet(fg)) goals.emplace_back(fg, m.goal);
        }
        std::vector<std::pair<int, int>> listed;
        for (const QJsonValue v : root["GoalsNeverMet"].toArray())
            listed.emplace_back(v.toObject()["Number"].toInt(), v.toObject()["Goal"].toInt());
        EXPECT_EQ(listed, goals);
        // Guards against an empty proof: each seed must give at least one group that never comes
        // or leaves and at least one with a time.
        EXPECT_GT(never, 0);
        EXPECT_GT(exact + bound, 0);
    }
}

// ------------------------------------------------------------ text form

class TextRoundTrip : public CliTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TextRoundTrip, ExportThenImportGivesTheSameFile) {
    const MissionImage image(GetParam().shape);
    ASSERT_TRUE(writeBytes(in, image.bytes));
    const RunResult exported = runCli({"export", in});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const std::string json = dir.file("in.json");
    ASSERT_EQ(runCli({"export", in, "-o", json}).status, 0);
    // The export to a file must not differ from the one to standard output by so much as a line
    // end.
    EXPECT_EQ(fileText(json), exported.out);  // the same text to a file as to standard output
    const RunResult imported = runCli({"import", json, out});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out + imported.err, "");
    // Bytes after the tail block are not part of the mission.
    EXPECT_TRUE(readBytes(out) == image.withoutTrailing());
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"in.json", "in.tie", "out.tie"}));
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextRoundTrip, ::testing::ValuesIn(shapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, ImportRefusesABadTextAndWritesNothing) {
    ASSERT_EQ(runCli({"new", in}).status, 0);
    std::string text = runCli({"export", in}).out;
    const std::string from = "\"CraftCount\": 1,";
    ASSERT_NE(text.find(from), std::string::npos);
    // One more digit makes the count too large for a byte. The rest of the text stays valid, so
    // the refusal must come from the range and name the path to the value.
    text.replace(text.find(from), from.size(), "\"CraftCount\": 300,");
    const std::string json = dir.file("bad.json");
    ASSERT_TRUE(writeBytes(json, std::vector<std::uint8_t>(text.begin(), text.end())));
    const std::vector<std::uint8_t> old(1234, 0x42);
    ASSERT_TRUE(writeBytes(out, old));
    expectFailure(runCli({"import", json, out}), 1,
                  {"Cannot import \"" + json + "\": $.FlightGroups[0].CraftCount: 300 is outside 0..255"});
    EXPECT_TRUE(readBytes(out) == old);
    // Here the input is the binary mission itself, which fails as JSON at its very first
    // character.
    expectFailure(runCli({"import", in, out}), 1, {"not valid JSON: parse error at line 1, column 1"});
    expectFailure(runCli({"import", dir.file("none.json"), out}), 1, {"No such file or directory"});
    expectFailure(runCli({"import", dir.path(), out}), 1, {"not a file"});
    EXPECT_TRUE(readBytes(out) == old);
    EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"bad.json", "in.tie", "out.tie"}));
}

// Nesting is refused as it is read, wherever it is and however deep: a tree
// thousands deep overran the stack when it was copied.
TEST_F(CliTest, ImportRefusesDeepNestingAnywhere) {
    ASSERT_EQ(runCli({"new", in}).status, 0);
    const std::string text = runCli({"export", in}).out;
    // Names a place in the exported text where a deep value is put in. The path is searched for
    // within the message, so further [0] steps after it would match too.
    struct Place {
        const char* name;
        std::string from, to;  // the text replaced; the deep value goes at "@"
        std::string path;      // where the refusal points
    };
    const std::vector<Place> places = {
        {"value in a flight group", "\"CraftCount\": 1,", "\"CraftCount\": @,", "$.FlightGroups[0].CraftCount[0][0]"},
        {"Unknown of a flight group", "\"Unknown\": []\n    }\n  ]", "\"Unknown\": [@]\n    }\n  ]",
         "$.FlightGroups[0].Unknown[0][0]"},
        {"Unknown of the header", "\"Unknown\": []", "\"Unknown\": [@]", "$.Header.Unknown[0][0]"},
    };
    const std::string json = dir.file("deep.json");
    for (const Place& place : places) {
        // find takes the first match in the text. The short pattern for the header relies on this,
        // and the one for the flight group adds the closing brackets that follow it, so that it
        // can't match earlier.
        const std::size_t at = text.find(place.from);
        ASSERT_NE(at, std::string::npos) << place.name;
        // The larger depth makes two million bytes of brackets. The refusal must read the same for
        // both, since it comes at level 17 and not at the end of the nesting.
        for (std::size_t depth : {50000u, 1000000u}) {
            SCOPED_TRACE(std::string(place.name) + ", " + std::to_string(depth) + " deep");
            std::string deep = place.to;
            deep.replace(deep.find('@'), 1, std::string(depth, '[') + std::string(depth, ']'));
            std::string bad = text;
            bad.replace(at, place.from.size(), deep);
            ASSERT_TRUE(writeBytes(json, std::vector<std::uint8_t>(bad.begin(), bad.end())));
            expectFailure(runCli({"import", json, out}), 1,
                          {"Cannot import \"" + json + "\": " + place.path, "nested more than 16 levels deep"});
            EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"deep.json", "in.tie"}));
        }
    }
}

TEST_F(CliTest, ExportSchema) {
    const RunResult r = runCli({"export", "--schema"});
    EXPECT_EQ(r.status, 0) << r.err;
    QJsonParseError error{};
    const QJsonDocument schema = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(schema["$schema"].toString(), "https://json-schema.org/draft/2020-12/schema");
    // The version that the schema demands must be the one that kVersion gives.
    EXPECT_EQ(schema["properties"]["version"]["const"].toInt(), 1);
    ASSERT_EQ(runCli({"export", "--schema", "-o", out}).status, 0);
    EXPECT_EQ(fileText(out), r.out);
}

// Runs a shell command line; returns its output, or "exit N" when it fails.
std::string shell(const std::string& command) {
    // Standard error is joined to the output, so a test that expects an empty text also proves
    // that the command printed no complaint.
    std::string output;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    const int status = pclose(p);
    return status == 0 ? output : "exit " + std::to_string(status) + ": " + output;
}

// The README's recipe: with the text form as git's textconv, a one-field
// change of a mission shows as a one-line change.
TEST_F(CliTest, GitShowsAOneFieldChangeAsOneLine) {
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with those words.
    if (shell("git --version").rfind("git version", 0) != 0) GTEST_SKIP() << "git is not installed";
    const std::string repo = dir.file("repo");
    const std::string cliDir = std::filesystem::path(VESSIK_CLI_PATH).parent_path().string();
    // Keeps the test apart from the machine's set-up: no system configuration, an empty home
    // folder and an author given on the command line, which a commit needs. The tool's folder
    // comes first in PATH so that git finds vessik-cli by its bare name.
    const std::string git = "cd '" + repo + "' && PATH='" + cliDir + "':\"$PATH\" GIT_CONFIG_NOSYSTEM=1 HOME='" +
                            dir.path() + "' git -c user.name=t -c user.email=t@example.com ";
    ASSERT_EQ(mkdir(repo.c_str(), 0700), 0);
    ASSERT_EQ(shell(git + "init -q"), "");
    ASSERT_TRUE(writeBytes(repo + "/.gitattributes", {'*', '.', 't', 'i', 'e', ' ', 'd', 'i', 'f', 'f', '=', 't', 'i', 'e', '\n'}));
    // git runs this command with a file's name added and compares what it prints. The
    // .gitattributes file above ties *.tie to this setting.
    ASSERT_EQ(shell(git + "config diff.tie.textconv \"vessik-cli export\""), "");

    MissionShape s;
    s.flightGroups = 3;
    s.messages = 1;
    MissionImage image(s);
    image.putByte(image.fg(2) + fgrec::CraftCount.offset, 4);
    ASSERT_TRUE(writeBytes(repo + "/m.tie", image.bytes));
    ASSERT_EQ(shell(git + "add m.tie .gitattributes && " + git + "commit -qm first"), "");
    image.putByte(image.fg(2) + fgrec::CraftCount.offset, 12);
    ASSERT_TRUE(writeBytes(repo + "/m.tie", image.bytes));

    // No context lines and no colours, so that each line starting with a plus or a minus is either
    // a change or one of the two file headers, which the loop leaves out.
    const std::string diff = shell(git + "diff --no-color -U0 m.tie");
    std::vector<std::string> changed;
    std::istringstream lines(diff);
    for (std::string line; std::getline(lines, line);)
        if ((line.starts_with('-') && !line.starts_with("---")) || (line.starts_with('+') && !line.starts_with("+++")))
            changed.push_back(line);
    // One line out and one line in: the count takes up a line of its own in the text, and no other
    // line may depend on it.
    EXPECT_EQ(changed, (std::vector<std::string>{"-      \"CraftCount\": 4,", "+      \"CraftCount\": 12,"})) << diff;
}

}  // namespace
}  // namespace vessik

// --------------------------------------------------------- several groups

namespace vessik {
namespace {

// The command line does what the model's operations do, byte for byte.
TEST_F(CliTest, GroupsCopiedPastedAndMovedAsTheModelDoes) {
    MissionDocument doc = testkit::linkedGroups();
    ASSERT_TRUE(doc.write(in));
    const std::string fragment = dir.file("two.json");
    ASSERT_EQ(runCli({"export", "--groups", "2,4", in, "-o", fragment}).status, 0);

    // Into the mission it came from: nothing points outside the set.
    RunResult r = runCli({"paste", fragment, in, out, "--after", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    {
        MissionDocument expected = testkit::linkedGroups();
        GroupEdit edit;
        // The groups are taken out before the paste changes the mission, since the argument is
        // evaluated first. The expected file thus comes from the same operations the command is to
        // use.
        ASSERT_TRUE(pasteGroups(expected, takeGroups(expected, {2, 4}), 5, {}, edit));
        EXPECT_TRUE(readBytes(out) == expected.serialize());
    }

    // Into another: F's mothership A is outside the set, not found there, cleared and listed.
    const std::string other = dir.file("other.tie"), pasted = dir.file("pasted.tie");
    // This mission has 2 groups, so the three pasted ones become FG 3 to 5, and F, the last of
    // them, is the FG 5 of the message.
    MissionDocument two;
    two.newMission();
    two.addFlightGroup();
    ASSERT_TRUE(two.write(other));
    const std::string withF = dir.file("bdf.json");
    ASSERT_EQ(runCli({"export", "--groups", "2,4,6", in, "-o", withF}).status, 0);
    r = runCli({"paste", withF, other, pasted});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "F: Arrival > Mothership names A (FG 1 of the copied mission); FG 1 here is Unnamed\n"
              "FG 5 F: Arrival > Mothership named FG 1 A (of the copied mission, not found here): cleared\n");

    r = runCli({"move", in, out, "--groups", "1", "--to", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    {
        MissionDocument expected = testkit::linkedGroups();
        GroupEdit edit;
        ASSERT_TRUE(moveGroups(expected, {1}, 3, edit));
        EXPECT_TRUE(readBytes(out) == expected.serialize());
    }

    // A text that is not a set of groups writes nothing.
    const std::string bad = dir.file("bad.json"), none = dir.file("none.tie");
    // Valid JSON, but without the one key that a fragment can't do without.
    ASSERT_TRUE(writeBytes(bad, std::vector<std::uint8_t>{'{', '}'}));
    r = runCli({"paste", bad, in, none});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("$: missing key \"FlightGroups\""), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(none));

    for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
             {"move", in, out, "--groups", "1"}, {"paste", fragment, in}, {"copy", in, out, "--to", "2"},
             {"move", in, out, "--groups", "1", "--to", "x"}}) {
        EXPECT_EQ(runCli(usage).status, 2) << usage[0];
    }
    // A well-formed number that names no group of this mission gives status 1, while the malformed
    // command lines above give 2.
    r = runCli({"move", in, out, "--groups", "9", "--to", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--groups: \"9\""), std::string::npos) << r.err;
}

// The designer's case as processes: a copy of Beta 1 pasted after a move
// still attacks Frig 1 and arrives from Mom 1, found by what tells those
// groups apart, not by the numbers they had when copied.
TEST_F(CliTest, PasteAfterAMoveFindsTheGroupsByFingerprint) {
    ASSERT_TRUE(testkit::packages(4).write(in));
    const std::string fragment = dir.file("beta.json"), moved = dir.file("moved.tie");
    ASSERT_EQ(runCli({"export", "--groups", "3", in, "-o", fragment}).status, 0);
    // Frig 1 goes from 4 to 20, the last place, and the groups behind it move up by one. The
    // number 4 in the fragment now belongs to another group.
    RunResult r = runCli({"move", in, moved, "--groups", "4", "--to", "20"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // a move in reach clears nothing
    r = runCli({"paste", fragment, moved, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each reference that leads out of the copied set is reported, even where the number turned
    // out the same, as for Mom 1.
    EXPECT_EQ(r.out,
              "Beta 1: Arrival > Mothership names Mom 1 (FG 1 of the copied mission): found as FG 1 here\n"
              "Beta 1: Orders > Region 1, Order 1 > Target 1 names Frig 1 (FG 4 of the copied mission): found as FG 20 "
              "here\n");
    const auto refs = testkit::referencesByName(readBytes(out));
    const std::string attacks = "Beta 1: " + std::to_string(fgrec::orderBase(1) + order::Target1Index.offset) + " -> Frig 1";
    // The keys of refs say who refers, at which offset in the record, and to whom by name, so they
    // stay the same when numbers change. A count of 2 means that both groups named Beta 1 point to
    // Frig 1.
    EXPECT_EQ(refs.count(attacks), 2u);  // the original and the copy
    EXPECT_EQ(refs.count("Beta 1: 194 -> Mom 1"), 2u);
    EXPECT_EQ(refs.count("Red 1: 138 -> Beta 1"), 1u);
    // Names are kept unless asked for new ones.
    r = runCli({"paste", fragment, in, out, "--rename", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    MissionDocument renamed;
    ASSERT_TRUE(renamed.read(out));
    // The input still has its 20 groups, so the copy is appended as FG 21.
    EXPECT_EQ(renamed.text(21, fgrec::Name), "Beta 5");  // Beta 2 to 4 are taken
}

TEST_F(CliTest, PasteIntoAnotherMissionListsWhatItCouldNotFind) {
    ASSERT_TRUE(testkit::packages(2).write(in));
    const std::string fragment = dir.file("beta.json"), other = dir.file("other.tie");
    ASSERT_EQ(runCli({"export", "--groups", "3", in, "-o", fragment}).status, 0);
    MissionDocument two;
    two.newMission();
    two.addFlightGroup();
    two.addFlightGroup();
    two.setFgName(1, "ISD 1");
    two.setFgName(3, "Frig 1");
    two.setByte(3, fgrec::CraftType, 42);
    ASSERT_TRUE(two.write(other));
    // Left without a newline because the second case goes on with ": number kept" on the same
    // line.
    const std::string mom = "Beta 1: Arrival > Mothership names Mom 1 (FG 1 of the copied mission); FG 1 here is ISD 1";
    const std::string frig =
        "Beta 1: Orders > Region 1, Order 1 > Target 1 names Frig 1 (FG 4 of the copied mission): found as FG 3 here\n";
    struct Case {
        std::vector<std::string> extra;
        std::string out;
        bool cleared;
    } cases[] = {
        {{}, mom + "\n" + frig + "FG 4 Beta 1: Arrival > Mothership named FG 1 Mom 1 (of the copied mission, not found here): cleared\n",
         true},
        {{"--keep-numbers"}, mom + ": number kept\n" + frig, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"paste", fragment, other, out, "--force"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        const auto refs = testkit::referencesByName(readBytes(out));
        EXPECT_EQ(refs.count("Beta 1: " + std::to_string(fgrec::orderBase(1) + order::Target1Index.offset) + " -> Frig 1"), 1u);
        // With the reference cleared no group named Beta 1 points to ISD 1. With --keep-numbers
        // the old number 1 stays, and in this mission that is ISD 1.
        EXPECT_EQ(refs.count("Beta 1: 194 -> ISD 1"), c.cleared ? 0u : 1u);
    }
}

TEST_F(CliTest, MoveOutsideTheMissionIsAUsageErrorAndWritesNothing) {
    ASSERT_TRUE(testkit::packages(4).write(in));  // 20 groups
    const std::vector<std::uint8_t> original = readBytes(in);
    // Two groups moved together can start at 20 - 2 + 1 = 19 at the latest. 0 and 20 lie just
    // outside the range, and the last line of the test takes 19 itself.
    for (const char* to : {"0", "20", "99"}) {
        SCOPED_TRACE(to);
        const RunResult r = runCli({"move", in, out, "--groups", "3,4", "--to", to});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("fit at 1 to 19 of the 20"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_TRUE(readBytes(in) == original);
    EXPECT_EQ(runCli({"move", in, out, "--groups", "3,4", "--to", "19"}).status, 0);
}

TEST_F(CliTest, PasteTakesAHandWrittenFragmentAndSaysWhatIsNotOne) {
    ASSERT_TRUE(testkit::packages(1).write(in));
    const std::string text = dir.file("hand.json");
    auto write = [&](const std::string& t) { ASSERT_TRUE(writeBytes(text, std::vector<std::uint8_t>(t.begin(), t.end()))); };
    // A fragment by hand needs neither the format, nor the version, nor a number for each group.
    // Fields that are left out take the values of a new flight group, as the craft count below
    // shows.
    write(R"({"FlightGroups": [{"Name": "Beta 9", "CraftType": 5}]})");
    RunResult r = runCli({"paste", text, in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    MissionDocument pasted;
    ASSERT_TRUE(pasted.read(out));
    // The mission had 5 groups; without --after the pasted one goes to the end, as FG 6.
    ASSERT_EQ(pasted.flightGroupCount(), 6);
    EXPECT_EQ(pasted.text(6, fgrec::Name), "Beta 9");
    EXPECT_EQ(pasted.byte(6, fgrec::CraftType), 5);
    EXPECT_EQ(pasted.byte(6, fgrec::CraftCount), 1);  // a new group's count

    write("Beta 1, Red 1\n");
    const std::string none = dir.file("none.tie");
    r = runCli({"paste", text, in, none});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the text is not a set of flight groups"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(none));
}

// Copied flight groups are read by the rules of the text form, in a process
// as in the editor: a key given twice, a group number below the range and
// anything after the value (text after a NUL byte too) are refused.
TEST_F(CliTest, PasteReadsFragmentsAsStrictlyAsImport) {
    MissionDocument doc = testkit::linkedGroups();
    ASSERT_TRUE(doc.write(in));
    const std::string fragment = dir.file("one.json"), bad = dir.file("bad.json");
    ASSERT_EQ(runCli({"export", "--groups", "2", in, "-o", fragment}).status, 0);
    const std::string good = fileText(fragment);
    ASSERT_EQ(runCli({"export", in, "-o", dir.file("text.json")}).status, 0);
    const std::string text = fileText(dir.file("text.json"));
    // Replaces the first match in a copy of the text. A missing pattern is reported and the text
    // returned unchanged, since replace would throw when given npos.
    const auto replaced = [](std::string t, const std::string& from, const std::string& to) {
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // Cuts out the key with its value up to the comma, whatever number the group holds, so that
    // the case below can put a second CraftType right behind it.
    const std::string craft = good.substr(good.find("\"CraftType\": "), good.find(',', good.find("\"CraftType\": ")) -
                                                                             good.find("\"CraftType\": "));
    struct Case {
        std::string fragment;
        std::string message;
    };
    // Each text is the good fragment with one fault. The NUL byte is added as a std::string of
    // length 1, because a literal would end at it and add nothing.
    const Case cases[] = {
        {replaced(good, craft, craft + ", \"CraftType\": 200"), "$.FlightGroups[0].CraftType: duplicate key"},
        {replaced(good, "\"version\"", "\"format\": \"vessik-flight-groups\", \"version\""), "$.format: duplicate key"},
        {replaced(good, "\"FlightGroups\"", "\"FlightGroups\": [], \"FlightGroups\""), "$.FlightGroups: duplicate key"},
        {replaced(good, "\"Number\": 2", "\"Number\": 0"), "$.FlightGroups[0].Number: 0 is outside 1..32767"},
        {good + std::string(1, '\0') + " this is not JSON {{{", "not valid JSON: parse error at line"},
        {good + " {}", "not valid JSON: parse error at line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(writeBytes(bad, std::vector<std::uint8_t>(c.fragment.begin(), c.fragment.end())));
        expectFailure(runCli({"paste", bad, in, out}), 1, {"Cannot paste \"" + bad + "\": " + c.message});
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The same NUL after a whole text form, where import stopped reading.
    const std::string withNul = text + std::string(1, '\0') + " this is not JSON {{{";
    ASSERT_TRUE(writeBytes(bad, std::vector<std::uint8_t>(withNul.begin(), withNul.end())));
    // The exported text ends in a newline, so the NUL byte is the first character of the line
    // after the last: the number of newlines plus 1, column 1.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    expectFailure(runCli({"import", bad, out}), 1,
                  {"not valid JSON: parse error at line " + std::to_string(lines + 1) + ", column 1: a NUL byte"});
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A list of groups costs what its text does: 18,000 ranges of all 8,000
// groups once pushed 144 million numbers (and aborted under a memory limit).
TEST_F(CliTest, GroupListsOfHugeRangesNeedLittleMemory) {
    SKIP_ON_WINDOWS("a memory limit (RLIMIT_AS) is a POSIX process limit; it would fall on wine itself");
    if (!kMemoryLimits) GTEST_SKIP() << "no address space limit under AddressSanitizer";
    MissionShape s;
    s.flightGroups = 8000;
    ASSERT_TRUE(writeBytes(in, makeMissionBytes(s)));
    std::string list = "1-8000";
    while (list.size() < 120000) list += ",1-8000";
    // The list now holds 17,143 ranges in 120,000 characters. Written out as 4-byte numbers they
    // would take about 548 MB, more than the limit of 512 MiB. The length also stays below the 128
    // KiB that Linux allows for a single argument.
    RunOptions limited;
    limited.memoryLimit = rlim_t{512} << 20;
    const RunResult moved = runCli({"move", in, out, "--groups", list, "--to", "1"}, limited);
    EXPECT_EQ(moved.status, 0) << moved.err;
    // All the groups moved to the front in their old order change nothing, so the output must
    // equal the input.
    EXPECT_TRUE(readBytes(out) == readBytes(in));
}

// Running out of memory anywhere is a message and status 1, not an abort.
TEST_F(CliTest, RunningOutOfMemoryIsAFailureWithAMessage) {
    SKIP_ON_WINDOWS("a memory limit (RLIMIT_AS) is a POSIX process limit; it would fall on wine itself");
    if (!kMemoryLimits) GTEST_SKIP() << "no address space limit under AddressSanitizer";
    MissionShape s;
    s.flightGroups = 8000;
    ASSERT_TRUE(writeBytes(in, makeMissionBytes(s)));
    RunOptions limited;
    limited.memoryLimit = rlim_t{200} << 20;  // the fragment's text alone is over 200 MB
    // expectFailure also demands an empty standard output, so the command may not have printed
    // part of the fragment before it ran out of memory.
    expectFailure(runCli({"export", "--groups", "1-8000", in}, limited), 1, {"not enough memory"});
}

// One rule for every number: decimal digits only, whichever option.
TEST_F(CliTest, NumbersAreDigitsOnlyEverywhere) {
    MissionDocument doc = testkit::linkedGroups();
    ASSERT_TRUE(doc.write(in));
    const std::string fragment = dir.file("one.json");
    ASSERT_EQ(runCli({"export", "--groups", "2", in, "-o", fragment}).status, 0);
    // Forms that common number readers would take in whole or in part: a space before or after, a
    // sign, a hexadecimal prefix, a fraction, and nothing at all.
    for (const char* n : {" 1", "+1", "1 ", "-1", "0x1", "1.0", ""}) {
        SCOPED_TRACE(std::string("'") + n + "'");
        EXPECT_EQ(runCli({"paste", fragment, in, out, "--after", n}).status, 2);
        EXPECT_EQ(runCli({"move", in, out, "--groups", "1", "--to", n}).status, 2);
        const RunResult listed = runCli({"move", in, out, "--groups", n, "--to", "1"});
        EXPECT_EQ(listed.status, 2);
        // The message quotes the value as it was given, spaces included. For -1 this also shows
        // that the word after --groups is taken as its value and not as another option.
        EXPECT_NE(listed.err.find("'--groups': \"" + std::string(n) + "\" is not a flight group or a range of them"),
                  std::string::npos)
            << listed.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Leading zeros are digits like any others, so 01 and 02 mean 1 and 2.
    EXPECT_EQ(runCli({"move", in, out, "--groups", "01", "--to", "02"}).status, 0);
    EXPECT_NE(runCli({"--help"}).out.find("decimal digits only"), std::string::npos);
}

}  // namespace
}  // namespace vessik
