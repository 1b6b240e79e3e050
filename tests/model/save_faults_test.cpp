// Saving under the faults a user meets. Every case opens a mission, edits it
// and saves it through save_probe in a child process, so the save can meet a
// full private disk, a file size limit, a failing fsync or another user's
// rights. The probe snapshots the folders around the file just before and just
// after the save. A failed save must leave them exactly as they were (the old
// file byte for byte, no temporary file), tell the user which file failed and
// keep the document unsaved; a successful one changes only the file that
// receives the mission.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mission.h"
#include "missionfactory.h"
#include "snapshot.h"

using namespace vessik;
using vessik::faults::Snapshot;
using vessik::testkit::TempDir;

namespace {

enum class Fault {
    None,
    LongestName,
    FullDisk,
    FolderGone,
    SizeLimit,
    FailingFsync,
    ReadOnlyFolder,
    LinkChain,
    LinkToGoneFolder,
};

struct SaveCase {
    const char* name;
    Fault fault;
    int error;  // the reason the save fails (0: it succeeds), so each case is sure to meet its fault
    long long (*sizeLimit)(long long) = nullptr;  // from the size of the file written
};

const SaveCase kCases[] = {
    {"NoFault", Fault::None, 0},
    // A name of 255 bytes, the most a folder entry holds: the temporary file must still fit.
    {"LongestFileName", Fault::LongestName, 0},
    {"FullDisk", Fault::FullDisk, ENOSPC},
    {"FolderGone", Fault::FolderGone, ENOENT},
    {"SizeLimitAtFirstByte", Fault::SizeLimit, EFBIG, [](long long) { return 0LL; }},
    {"SizeLimitHalfway", Fault::SizeLimit, EFBIG, [](long long n) { return n / 2; }},
    {"SizeLimitAtLastByte", Fault::SizeLimit, EFBIG, [](long long n) { return n - 1; }},
    // The limit just fits: shows the case above cuts at the very last byte.
    {"SizeLimitJustFits", Fault::SizeLimit, 0, [](long long n) { return n; }},
    {"FsyncFails", Fault::FailingFsync, EIO},
    {"ReadOnlyFolder", Fault::ReadOnlyFolder, EACCES},
    {"SymbolicLinkChain", Fault::LinkChain, 0},
    {"SymbolicLinkIntoGoneFolder", Fault::LinkToGoneFolder, ENOENT},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

struct ChildRun {
    int status = -1;
    std::string output;
};

// Runs argv in a child process with extra environment variables and returns
// its wait status and everything it printed.
ChildRun runChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ChildRun run;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) run.output.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

bool exitedCleanly(const ChildRun& r) { return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0; }

std::string describe(const ChildRun& r) {
    std::string how = WIFEXITED(r.status)     ? "exit " + std::to_string(WEXITSTATUS(r.status))
                      : WIFSIGNALED(r.status) ? "signal " + std::to_string(WTERMSIG(r.status))
                                              : "status " + std::to_string(r.status);
    return how + ": " + r.output;
}

std::string summary(const std::string& value) {
    if (value.rfind("file ", 0) == 0) return "file of " + std::to_string(value.size() - 5) + " bytes";
    return value;
}

// The entries that differ, one line each; empty when the snapshots agree.
std::string differences(const Snapshot& want, const Snapshot& got) {
    std::string out;
    for (const auto& [key, value] : want) {
        const auto it = got.find(key);
        if (it == got.end())
            out += "gone: " + key + "\n";
        else if (it->second != value)
            out += "changed: " + key + " (" + summary(value) + ", now " + summary(it->second) + ")\n";
    }
    for (const auto& [key, value] : got)
        if (!want.count(key)) out += "new: " + key + " (" + summary(value) + ")\n";
    return out;
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Where a case opens and saves, what the probe watches, and how it is started.
struct Scene {
    std::string openPath, savePath;
    std::string receiver;  // the file holding the previous mission and receiving the new one ("" if none)
    std::vector<std::string> watched;
    std::vector<std::string> wrapper;  // command the probe runs under
    std::map<std::string, std::string> env;
    long long sizeLimit = -1;
    std::string skip;  // why this machine cannot run the case
};

const std::string kProbe = VESSIK_SAVE_PROBE;
const std::string kFailFsync = VESSIK_FAILFSYNC;

Scene prepare(const SaveCase& c, const TempDir& dir, const std::vector<std::uint8_t>& old, std::size_t newSize) {
    Scene s;
    const std::string work = dir.file("work");
    mkdir(work.c_str(), 0755);
    s.openPath = s.savePath = s.receiver = work + "/m.tie";
    s.watched = {work};
    switch (c.fault) {
    case Fault::LongestName:
        s.openPath = s.savePath = s.receiver = work + "/" + std::string(251, 'n') + ".tie";
        vessik::testkit::writeBytes(s.receiver, old);
        break;
    case Fault::None:
    case Fault::FailingFsync:
    case Fault::SizeLimit:
    case Fault::ReadOnlyFolder:
        vessik::testkit::writeBytes(s.receiver, old);
        break;
    case Fault::FullDisk: {
        // The disk is a tmpfs in a private mount namespace, visible only to the
        // probe; it holds the old file and half as much again, not a second copy.
        const std::string disk = dir.file("disk");
        mkdir(disk.c_str(), 0755);
        vessik::testkit::writeBytes(dir.file("old.tie"), old);
        s.openPath = s.savePath = s.receiver = disk + "/m.tie";
        s.watched = {disk};
        const ChildRun check =
            runChild({"unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=64k vessik-check \"$1\"", "sh", disk}, {});
        if (!exitedCleanly(check)) {
            s.skip = "this machine refuses a tmpfs in an unprivileged user namespace (unshare -rm): " + describe(check);
            break;
        }
        s.wrapper = {"unshare", "-rm", "sh", "-c",
                     "mount -t tmpfs -o size=" + std::to_string(old.size() * 3 / 2) +
                         " vessik-full \"$1\" && cp \"$2\" \"$1/m.tie\" && shift 2 && exec \"$@\"",
                     "sh", disk, dir.file("old.tie")};
        break;
    }
    case Fault::FolderGone:
        // The mission was opened from a folder that has since been removed.
        vessik::testkit::writeBytes(dir.file("old.tie"), old);
        s.openPath = dir.file("old.tie");
        s.savePath = dir.file("gone/m.tie");
        s.receiver.clear();
        s.watched = {dir.path(), dir.file("gone")};
        break;
    case Fault::LinkChain:
        // work/link.tie -> ../hops/hop.tie -> ../real/m.tie, each relative to its own folder.
        mkdir(dir.file("hops").c_str(), 0755);
        mkdir(dir.file("real").c_str(), 0755);
        vessik::testkit::writeBytes(dir.file("real/m.tie"), old);
        symlink("../real/m.tie", dir.file("hops/hop.tie").c_str());
        symlink("../hops/hop.tie", (work + "/link.tie").c_str());
        s.openPath = s.savePath = work + "/link.tie";
        s.receiver = dir.file("real/m.tie");
        s.watched = {work, dir.file("hops"), dir.file("real")};
        break;
    case Fault::LinkToGoneFolder:
        vessik::testkit::writeBytes(dir.file("old.tie"), old);
        symlink("../gone/m.tie", (work + "/link.tie").c_str());
        s.openPath = dir.file("old.tie");
        s.savePath = work + "/link.tie";
        s.receiver.clear();
        s.watched = {work, dir.file("gone")};
        break;
    }
    if (c.sizeLimit) s.sizeLimit = c.sizeLimit(static_cast<long long>(newSize));
    if (c.fault == Fault::FailingFsync) {
        s.env["LD_PRELOAD"] = kFailFsync;
        s.env["VESSIK_FAIL_FSYNC"] = "1";
        // A sanitized probe wants its runtime first; the shim comes first here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        s.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    }
    if (c.fault == Fault::ReadOnlyFolder) {
        chmod(work.c_str(), 0555);
        // Root writes anywhere, so the probe then runs as an ordinary user.
        if (geteuid() == 0) {
            s.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            std::vector<std::string> check = s.wrapper;
            check.insert(check.end(), {kProbe, "--can-run"});
            const ChildRun r = runChild(check, {});
            if (!exitedCleanly(r)) s.skip = "cannot run the probe as user 65534 with setpriv: " + describe(r);
        }
    }
    return s;
}

class SaveUnderFault : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveUnderFault, KeepsThePreviousFileOrSavesTheWholeMission) {
    const SaveCase& c = GetParam();
    TempDir dir;
    // The probe may run as another user: it must reach the folders and write its report.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string report = dir.file("report");
    ASSERT_EQ(mkdir(report.c_str(), 0777), 0);
    ASSERT_EQ(chmod(report.c_str(), 0777), 0);

    const auto old = vessik::testkit::makeMissionBytes({.flightGroups = 2, .messages = 1, .seed = 61});
    const std::string newName = "Probe saved";
    MissionDocument edited;
    ASSERT_TRUE(MissionDocument::parse(old, edited).ok());
    ASSERT_TRUE(edited.setFgName(1, newName));
    const std::vector<std::uint8_t> expected = edited.serialize();
    ASSERT_NE(expected, old);

    const Scene s = prepare(c, dir, old, expected.size());
    struct RestoreRights {  // so that the folder can be removed afterwards
        std::string path;
        ~RestoreRights() { chmod(path.c_str(), 0755); }
    } restore{dir.file("work")};
    if (!s.skip.empty()) GTEST_SKIP() << s.skip;

    std::vector<std::string> argv = s.wrapper;
    argv.insert(argv.end(), {kProbe, s.openPath, s.savePath, newName, report});
    if (s.sizeLimit >= 0) argv.insert(argv.end(), {"--fsize", std::to_string(s.sizeLimit)});
    for (const std::string& w : s.watched) argv.insert(argv.end(), {"--watch", w});
    const ChildRun run = runChild(argv, s.env);
    ASSERT_TRUE(exitedCleanly(run)) << describe(run);

    std::map<std::string, std::string> result;
    {
        std::ifstream f(report + "/result.txt");
        std::string line;
        while (std::getline(f, line)) {
            const auto space = line.find(' ');
            result[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
    }
    Snapshot before, after;
    ASSERT_TRUE(vessik::faults::readSnapshot(report + "/before.snap", before));
    ASSERT_TRUE(vessik::faults::readSnapshot(report + "/after.snap", after));
    // The scene is what the case means: the previous file is there, or the folder is gone.
    if (!s.receiver.empty()) {
        ASSERT_TRUE(before[s.receiver] == "file " + asText(old)) << s.receiver << ": " << summary(before[s.receiver]);
    } else {
        ASSERT_EQ(before[dir.file("gone")], "missing");
    }

    if (c.error == 0) {
        EXPECT_EQ(result["saved"], "yes") << result["message"];
        EXPECT_EQ(result["modified"], "no");
        EXPECT_EQ(result["file"], s.savePath);
        Snapshot want = before;
        want[s.receiver] = "file " + asText(expected);
        EXPECT_EQ(differences(want, after), "");
    } else {
        EXPECT_EQ(result["saved"], "no");
        EXPECT_EQ(result["modified"], "yes");
        EXPECT_EQ(result["file"], s.openPath);
        EXPECT_NE(result["message"].find("\"" + s.savePath + "\""), std::string::npos) << result["message"];
        EXPECT_NE(result["message"].find(std::strerror(c.error)), std::string::npos) << result["message"];
        EXPECT_EQ(differences(before, after), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveUnderFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
