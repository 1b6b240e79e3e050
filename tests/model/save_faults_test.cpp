// Saving under the faults a user meets. Every case opens a mission, edits it
// and saves it through save_probe in a child process, so the save can meet a
// full private disk, a file size limit, a failing fsync or another user's
// rights. The probe snapshots the folders around the file just before and just
// after the save. A failed or refused save must leave them exactly as they
// were (the old file byte for byte, its owner and mode, no temporary file),
// tell the user which file failed and keep the document unsaved; a successful
// one changes only the file that receives the mission, keeps whose file it is,
// and otherwise only what the case expects (a leftover of a killed save gone,
// a broken hard link), saying so in a warning where the user should know.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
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
    FailingFolderSync,
    ReadOnlyFolder,
    LinkChain,
    LinkToGoneFolder,
    Device,
    Fifo,
    Folder,
    LinkToDevice,
    LinkToFifo,
    LinkToFolder,
    ReadOnlyFile,
    OwnedByAnother,       // run as root: the owner and group are kept
    OwnerCannotBeKept,    // run as an ordinary user on a file of another user
    HardLink,
    LookalikesOfTemporaryFiles,
    PrivateFileBackedUp,        // run as root: a 0600 file of 4242:4343
    PrivateFileCopiedAsBackup,  // the same where no hard link can be made
    BackupNameIsALink,          // NAME.bak leads to another file
    BackupOwnerCannotBeKept,    // an ordinary user, no hard link: no backup
    BackupIsTheMissionItself,   // NAME.bak is a hard link to NAME, as a killed save leaves them
};

struct SaveCase {
    const char* name;
    Fault fault;
    bool saves;
    int error = 0;              // the errno text the refusal names, so each case is sure to meet its fault
    const char* says = nullptr;  // a part of the refusal, or of a warning when it saves
    long long (*sizeLimit)(long long) = nullptr;  // from the size of the file written
    bool force = false;          // the user agreed to replace a read-only file
    bool backup = false;         // the replaced file is to be kept as NAME.bak
};

const SaveCase kCases[] = {
    {"NoFault", Fault::None, true},
    // A name of 255 bytes, the most a folder entry holds: the temporary file must still fit.
    {"LongestFileName", Fault::LongestName, true},
    {"FullDisk", Fault::FullDisk, false, ENOSPC},
    {"FolderGone", Fault::FolderGone, false, ENOENT},
    {"SizeLimitAtFirstByte", Fault::SizeLimit, false, EFBIG, nullptr, [](long long) { return 0LL; }},
    {"SizeLimitHalfway", Fault::SizeLimit, false, EFBIG, nullptr, [](long long n) { return n / 2; }},
    {"SizeLimitAtLastByte", Fault::SizeLimit, false, EFBIG, nullptr, [](long long n) { return n - 1; }},
    // The limit just fits: shows the case above cuts at the very last byte.
    {"SizeLimitJustFits", Fault::SizeLimit, true, 0, nullptr, [](long long n) { return n; }},
    {"FsyncFails", Fault::FailingFsync, false, EIO},
    // The rename is done when the folder fails to sync: the file is saved.
    {"FolderSyncFails", Fault::FailingFolderSync, true, EIO, "could not be synced"},
    {"ReadOnlyFolder", Fault::ReadOnlyFolder, false, EACCES, "does not let this account create files"},
    {"SymbolicLinkChain", Fault::LinkChain, true},
    {"SymbolicLinkIntoGoneFolder", Fault::LinkToGoneFolder, false, ENOENT},
    {"DeviceNode", Fault::Device, false, 0, "it is a device, not a mission file"},
    {"NamedPipe", Fault::Fifo, false, 0, "it is a named pipe, not a mission file"},
    {"Folder", Fault::Folder, false, 0, "it is a folder, not a mission file"},
    {"LinkToDeviceNode", Fault::LinkToDevice, false, 0, "which is a device, not a mission file"},
    {"LinkToNamedPipe", Fault::LinkToFifo, false, 0, "which is a named pipe, not a mission file"},
    {"LinkToFolder", Fault::LinkToFolder, false, 0, "which is a folder, not a mission file"},
    {"ReadOnlyFileRefused", Fault::ReadOnlyFile, false, 0, "it is read-only"},
    {"ReadOnlyFileReplacedWhenAgreed", Fault::ReadOnlyFile, true, 0, nullptr, nullptr, true},
    {"OwnerAndGroupKept", Fault::OwnedByAnother, true},
    {"OwnerThatCannotBeKeptIsReported", Fault::OwnerCannotBeKept, true, 0, "now belongs to user 65534"},
    {"HardLinkBrokenIsReported", Fault::HardLink, true, 0, "another name (a hard link)"},
    {"FilesThatOnlyLookLikeTemporaryFilesKept", Fault::LookalikesOfTemporaryFiles, true},
    {"BackupIsTheReplacedFileWithItsOwnerAndMode", Fault::PrivateFileBackedUp, true, 0, nullptr, nullptr, false, true},
    {"BackupCopyGetsTheOwnerAndMode", Fault::PrivateFileCopiedAsBackup, true, 0, nullptr, nullptr, false, true},
    {"BackupReplacesALinkAndNeverWritesThroughIt", Fault::BackupNameIsALink, true, 0, nullptr, nullptr, false, true},
    {"BackupNotWrittenWhenItCannotKeepTheOwner", Fault::BackupOwnerCannotBeKept, true, 0,
     "The previous version was not kept", nullptr, false, true},
    // The rename of the backup's temporary link onto the same file does nothing: the link must not stay.
    {"BackupThatIsTheMissionItselfLeavesNoTemporaryName", Fault::BackupIsTheMissionItself, true, 0,
     "another name (a hard link)", nullptr, false, true},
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
    Snapshot expectBefore;  // entries the scene must show before the save, so the case meets its fault
    std::vector<std::string> watched;
    std::vector<std::string> wrapper;  // command the probe runs under
    std::map<std::string, std::string> env;
    long long sizeLimit = -1;
    std::string skip;  // why this machine cannot run the case
    // How a successful save changes the watched folders besides the receiver's content.
    std::function<void(Snapshot&)> alsoChanges;
    std::vector<int> held;  // files the test holds open (and locked) during the save
};

const std::string kProbe = VESSIK_SAVE_PROBE;
const std::string kFailFsync = VESSIK_FAILFSYNC;

// Runs the probe as user and group 65534 (root writes anywhere and may give
// files away, so some faults only show for an ordinary user).
void runAsNobody(Scene& s) {
    if (geteuid() != 0) return;
    s.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::vector<std::string> check = s.wrapper;
    check.insert(check.end(), {kProbe, "--can-run"});
    const ChildRun r = runChild(check, {});
    if (!exitedCleanly(r)) s.skip = "cannot run the probe as user 65534 with setpriv: " + describe(r);
}

// Makes a device node (the null device), a named pipe or a folder at path.
bool makeNonFile(Fault f, const std::string& path) {
    if (f == Fault::Device || f == Fault::LinkToDevice) return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (f == Fault::Fifo || f == Fault::LinkToFifo) return mkfifo(path.c_str(), 0644) == 0;
    return mkdir(path.c_str(), 0755) == 0;
}

// A file as a killed save leaves it: our temporary name, some bytes, written an hour ago.
void makeOldFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
    const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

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
    case Fault::FailingFolderSync:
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
        s.expectBefore[dir.file("gone")] = "missing";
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
        s.expectBefore[dir.file("gone")] = "missing";
        break;
    case Fault::Device:
    case Fault::Fifo:
    case Fault::Folder:
        // Opened from elsewhere, saved onto something that is not a file.
        vessik::testkit::writeBytes(dir.file("old.tie"), old);
        s.openPath = dir.file("old.tie");
        s.receiver.clear();
        if (!makeNonFile(c.fault, s.savePath)) s.skip = "cannot make the node: " + std::string(std::strerror(errno));
        s.expectBefore[s.savePath] = c.fault == Fault::Folder ? "folder" : "other";
        break;
    case Fault::LinkToDevice:
    case Fault::LinkToFifo:
    case Fault::LinkToFolder:
        vessik::testkit::writeBytes(dir.file("old.tie"), old);
        s.openPath = dir.file("old.tie");
        s.receiver.clear();
        if (!makeNonFile(c.fault, work + "/node")) s.skip = "cannot make the node: " + std::string(std::strerror(errno));
        symlink("node", s.savePath.c_str());
        s.expectBefore[s.savePath] = "link node";
        s.expectBefore[work + "/node"] = c.fault == Fault::LinkToFolder ? "folder" : "other";
        break;
    case Fault::ReadOnlyFile:
        vessik::testkit::writeBytes(s.receiver, old);
        chmod(s.receiver.c_str(), 0444);
        s.expectBefore[s.receiver + "#meta"] = "mode 0444 uid " + std::to_string(geteuid()) + " gid " +
                                               std::to_string(getegid()) + " links 1";
        break;
    case Fault::OwnedByAnother:
        vessik::testkit::writeBytes(s.receiver, old);
        if (geteuid() != 0 || chown(s.receiver.c_str(), 4242, 4343) != 0) s.skip = "only root can give a file away";
        s.expectBefore[s.receiver + "#meta"] = "mode 0644 uid 4242 gid 4343 links 1";
        break;
    case Fault::OwnerCannotBeKept:
        // The folder and the file let anyone write; the saver is not the owner.
        vessik::testkit::writeBytes(s.receiver, old);
        if (geteuid() != 0 || chown(s.receiver.c_str(), 4242, 4343) != 0) s.skip = "only root can give a file away";
        chmod(s.receiver.c_str(), 0666);
        chmod(work.c_str(), 0777);
        runAsNobody(s);
        s.expectBefore[s.receiver + "#meta"] = "mode 0666 uid 4242 gid 4343 links 1";
        s.alsoChanges = [r = s.receiver](Snapshot& want) { want[r + "#meta"] = "mode 0666 uid 65534 gid 65534 links 1"; };
        break;
    case Fault::HardLink: {
        vessik::testkit::writeBytes(s.receiver, old);
        const std::string other = work + "/other.tie";
        link(s.receiver.c_str(), other.c_str());
        s.expectBefore[other] = "file " + asText(old);
        // The other name keeps the previous mission, each name now alone.
        s.alsoChanges = [r = s.receiver, other](Snapshot& want) {
            for (const std::string& name : {r, other}) {
                std::string& meta = want[name + "#meta"];
                meta.replace(meta.rfind(' ') + 1, std::string::npos, "1");
            }
        };
        break;
    }
    case Fault::LookalikesOfTemporaryFiles:
        vessik::testkit::writeBytes(s.receiver, old);
        // Hidden files beside the target that a user or another program made,
        // old and not empty, some with the very form of this program's
        // temporary names: no save made them, so every one stays.
        for (const char* name : {".m.tie.backup", ".m.tie.v2copy", ".m.tie.oldone", ".m.tie.Ab12Cd",
                                 ".m.tie.vessik-Ab12Cd", ".m.tie.bak.vessik-Xy34Zw", ".n.tie.vessik-Ab12Cd"}) {
            makeOldFile(work + "/" + name, "the user's own");
            s.expectBefore[work + "/" + name] = "file the user's own";
        }
        break;
    case Fault::PrivateFileBackedUp:
    case Fault::PrivateFileCopiedAsBackup:
        vessik::testkit::writeBytes(s.receiver, old);
        chmod(s.receiver.c_str(), 0600);
        if (geteuid() != 0 || chown(s.receiver.c_str(), 4242, 4343) != 0) s.skip = "only root can give a file away";
        s.expectBefore[s.receiver + "#meta"] = "mode 0600 uid 4242 gid 4343 links 1";
        if (c.fault == Fault::PrivateFileCopiedAsBackup) s.env["VESSIK_FAIL_LINK"] = "EXDEV";
        s.alsoChanges = [r = s.receiver, old](Snapshot& want) {
            want[r + ".bak"] = "file " + asText(old);
            want[r + ".bak#meta"] = "mode 0600 uid 4242 gid 4343 links 1";
        };
        break;
    case Fault::BackupNameIsALink: {
        vessik::testkit::writeBytes(s.receiver, old);
        const std::string victim = work + "/victim.txt";
        std::ofstream(victim) << "the victim";
        symlink("victim.txt", (s.receiver + ".bak").c_str());
        s.expectBefore[s.receiver + ".bak"] = "link victim.txt";
        s.expectBefore[victim] = "file the victim";
        s.alsoChanges = [r = s.receiver, old](Snapshot& want) {
            want[r + ".bak"] = "file " + asText(old);
            want[r + ".bak#meta"] = want[r + "#meta"];
        };
        break;
    }
    case Fault::BackupIsTheMissionItself:
        // In a folder of the nobody user, so that the case also runs as an ordinary user.
        vessik::testkit::writeBytes(s.receiver, old);
        link(s.receiver.c_str(), (s.receiver + ".bak").c_str());
        if (geteuid() == 0) {
            chown(work.c_str(), 65534, 65534);
            chown(s.receiver.c_str(), 65534, 65534);
            runAsNobody(s);
        }
        s.expectBefore[s.receiver + ".bak"] = "file " + asText(old);
        s.expectBefore[s.receiver + "#meta"] = "mode 0644 uid " + std::to_string(geteuid() == 0 ? 65534 : geteuid()) +
                                               " gid " + std::to_string(geteuid() == 0 ? 65534 : getegid()) + " links 2";
        // The backup keeps the previous mission, now alone under its name.
        s.alsoChanges = [r = s.receiver](Snapshot& want) {
            for (const std::string& name : {r, r + ".bak"}) {
                std::string& meta = want[name + "#meta"];
                meta.replace(meta.rfind(' ') + 1, std::string::npos, "1");
            }
        };
        break;
    case Fault::BackupOwnerCannotBeKept:
        vessik::testkit::writeBytes(s.receiver, old);
        if (geteuid() != 0 || chown(s.receiver.c_str(), 4242, 4343) != 0) s.skip = "only root can give a file away";
        chmod(s.receiver.c_str(), 0666);
        chmod(work.c_str(), 0777);
        runAsNobody(s);
        s.env["VESSIK_FAIL_LINK"] = "EPERM";
        s.expectBefore[s.receiver + "#meta"] = "mode 0666 uid 4242 gid 4343 links 1";
        // The file becomes the saver's (said in a warning); no copy of the
        // old one under a name others could read.
        s.alsoChanges = [r = s.receiver](Snapshot& want) { want[r + "#meta"] = "mode 0666 uid 65534 gid 65534 links 1"; };
        break;
    }
    if (!s.receiver.empty() && !s.expectBefore.count(s.receiver)) s.expectBefore[s.receiver] = "file " + asText(old);
    if (c.sizeLimit) s.sizeLimit = c.sizeLimit(static_cast<long long>(newSize));
    // Notes of temporary files go to a folder of the test's own.
    s.env["XDG_DATA_HOME"] = dir.file("report/data");
    if (c.fault == Fault::FailingFsync || c.fault == Fault::FailingFolderSync || s.env.count("VESSIK_FAIL_LINK")) {
        s.env["LD_PRELOAD"] = kFailFsync;
        if (!s.env.count("VESSIK_FAIL_LINK"))
            s.env["VESSIK_FAIL_FSYNC"] = c.fault == Fault::FailingFolderSync ? "folders" : "1";
        // A sanitized probe wants its runtime first; the shim comes first here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        s.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    }
    if (c.fault == Fault::ReadOnlyFolder) {
        // The file itself may be written: only the folder refuses a new file.
        chmod(s.receiver.c_str(), 0666);
        chmod(work.c_str(), 0555);
        runAsNobody(s);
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
        std::vector<int> held;
        ~RestoreRights() {
            chmod(path.c_str(), 0755);
            for (int fd : held) close(fd);
        }
    } restore{dir.file("work"), s.held};
    if (!s.skip.empty()) GTEST_SKIP() << s.skip;

    std::vector<std::string> argv = s.wrapper;
    argv.insert(argv.end(), {kProbe, s.openPath, s.savePath, newName, report});
    if (s.sizeLimit >= 0) argv.insert(argv.end(), {"--fsize", std::to_string(s.sizeLimit)});
    if (c.force) argv.push_back("--force");
    if (c.backup) argv.push_back("--backup");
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
    // The scene is what the case means: the previous file is there, or the folder is gone, or the node.
    for (const auto& [key, value] : s.expectBefore)
        ASSERT_TRUE(before[key] == value) << key << ": " << summary(before[key]) << ", wanted " << summary(value);

    if (c.saves) {
        EXPECT_EQ(result["saved"], "yes") << result["message"];
        EXPECT_EQ(result["modified"], "no");
        EXPECT_EQ(result["file"], s.savePath);
        if (c.says) {
            EXPECT_NE(result["warnings"].find(c.says), std::string::npos) << result["warnings"];
            EXPECT_NE(result["warnings"].find("\"" + s.savePath + "\""), std::string::npos) << result["warnings"];
        } else {
            EXPECT_EQ(result["warnings"], "");
        }
        if (c.error) {
            EXPECT_NE(result["warnings"].find(std::strerror(c.error)), std::string::npos) << result["warnings"];
        }
        Snapshot want = before;
        want[s.receiver] = "file " + asText(expected);
        if (s.alsoChanges) s.alsoChanges(want);
        EXPECT_EQ(differences(want, after), "");
    } else {
        EXPECT_EQ(result["saved"], "no");
        EXPECT_EQ(result["modified"], "yes");
        EXPECT_EQ(result["file"], s.openPath);
        EXPECT_NE(result["message"].find("\"" + s.savePath + "\""), std::string::npos) << result["message"];
        if (c.error) {
            EXPECT_NE(result["message"].find(std::strerror(c.error)), std::string::npos) << result["message"];
        }
        if (c.says) {
            EXPECT_NE(result["message"].find(c.says), std::string::npos) << result["message"];
        }
        EXPECT_EQ(differences(before, after), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveUnderFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save killed while it writes leaves its temporary file behind. While the
// killed process still lived, another save of the same file had to leave that
// file alone (its saver held it); once it is dead, the next save removes it,
// but only while the name still leads to the file that save made: a file the
// user put under the same name afterwards stays.
class KilledSave : public ::testing::TestWithParam<bool> {};

TEST_P(KilledSave, ItsTemporaryFileStaysWhileItLivesAndGoesWithTheNextSave) {
    const bool replacedByUser = GetParam();
    TempDir dir;
    const std::string report = dir.file("report"), work = dir.file("work"), target = work + "/m.tie";
    ASSERT_EQ(mkdir(report.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    const auto old = vessik::testkit::makeMissionBytes({.flightGroups = 2, .messages = 1, .seed = 62});
    ASSERT_TRUE(vessik::testkit::writeBytes(target, old));
    const std::string data = dir.file("data");

    // The first save hangs in fsync, after writing the whole temporary file.
    const pid_t hung = fork();
    ASSERT_GE(hung, 0);
    if (hung == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("LD_PRELOAD", kFailFsync.c_str(), 1);
        setenv("VESSIK_FAIL_FSYNC", "hang", 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        execl(kProbe.c_str(), kProbe.c_str(), target.c_str(), target.c_str(), "Killed", report.c_str(), nullptr);
        _exit(127);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{hung};

    std::string temp;
    for (int i = 0; i < 1000 && temp.empty(); ++i) {
        for (const std::string& name : namesIn(work)) {
            struct stat st;
            if (name.rfind(".m.tie.", 0) == 0 && stat((work + "/" + name).c_str(), &st) == 0 &&
                static_cast<std::size_t>(st.st_size) == old.size())
                temp = work + "/" + name;
        }
        if (temp.empty()) usleep(10000);
    }
    ASSERT_FALSE(temp.empty()) << "the first save never wrote its temporary file";

    auto saveAgain = [&](const std::string& name) {
        const ChildRun r = runChild({kProbe, target, target, name, report}, {{"XDG_DATA_HOME", data}});
        ASSERT_TRUE(exitedCleanly(r)) << describe(r);
        std::ifstream f(report + "/result.txt");
        std::string first;
        std::getline(f, first);
        EXPECT_EQ(first, "saved yes");
    };
    saveAgain("Second");
    EXPECT_EQ(access(temp.c_str(), F_OK), 0) << "removed while its save was still running";

    kill(hung, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(hung, &status, 0), hung);
    reaper.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first save ended on its own: " << status;
    EXPECT_EQ(access(temp.c_str(), F_OK), 0) << "a killed save leaves its temporary file";
    if (replacedByUser) {
        std::ofstream(work + "/mine", std::ios::binary) << "the user's own";
        ASSERT_EQ(rename((work + "/mine").c_str(), temp.c_str()), 0);
    }

    saveAgain("Third");
    if (replacedByUser)
        EXPECT_EQ(vessik::faults::readWhole(temp), "the user's own");
    else
        EXPECT_EQ(namesIn(work), std::vector<std::string>{"m.tie"});
    MissionDocument saved;
    ASSERT_TRUE(saved.read(target).ok());
    EXPECT_EQ(saved.text(1, fgrec::Name), "Third");
    // Whatever happened to the file, its note has served and is gone.
    EXPECT_TRUE(namesIn(data + "/Vessik/vessik/saves").empty());
}

INSTANTIATE_TEST_SUITE_P(, KilledSave, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ReplacedByTheUser" : "Untouched"; });

}  // namespace
