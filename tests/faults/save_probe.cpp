// Opens a mission, renames its first flight group and saves it, as a user
// would, then reports what happened and what the watched folders held just
// before and just after the save. The save fault tests run it in a child
// process, so that the save can meet a full private disk, a file size limit,
// a failing fsync or the rights of another user.
//
// Usage: save_probe OPEN SAVE NAME REPORT [--fsize BYTES] [--force] [--backup] [--watch FOLDER]...
//   REPORT is a folder that receives result.txt, before.snap and after.snap.
//   --fsize sets the file size limit for the save only.
//   --force saves as a user does who agreed to replace a read-only file.
//   --backup keeps the replaced file as SAVE.bak, as the editor does by default.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mission.h"
#include "snapshot.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: save_probe OPEN SAVE NAME REPORT [--fsize BYTES] [--force] [--backup] [--watch FOLDER]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--can-run") return 0;
    if (argc < 5) return usage();
    const std::string openPath = argv[1], savePath = argv[2], name = argv[3], report = argv[4];
    long long fsize = -1;
    std::vector<std::string> watched;
    vessik::SaveOptions options;
    for (int i = 5; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--force") {
            options.replaceReadOnly = true;
        } else if (opt == "--backup") {
            options.keepBackup = true;
        } else if (i + 1 >= argc) {
            return usage();
        } else if (opt == "--fsize") {
            fsize = std::atoll(argv[++i]);
        } else if (opt == "--watch") {
            watched.push_back(argv[++i]);
        } else {
            return usage();
        }
    }

    vessik::MissionDocument doc;
    if (const vessik::Result r = doc.read(openPath); !r) {
        std::fprintf(stderr, "save_probe: %s\n", r.message().c_str());
        return 3;
    }
    if (!doc.setFgName(1, name) || !doc.isModified()) {
        std::fprintf(stderr, "save_probe: renaming flight group 1 changed nothing\n");
        return 3;
    }

    const vessik::faults::Snapshot before = vessik::faults::takeSnapshot(watched);
    rlimit saved{};
    if (fsize >= 0) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = static_cast<rlim_t>(fsize);
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
            std::perror("save_probe: setrlimit");
            return 3;
        }
    }
    const vessik::Result result = doc.write(savePath, options);
    if (fsize >= 0) setrlimit(RLIMIT_FSIZE, &saved);
    const vessik::faults::Snapshot after = vessik::faults::takeSnapshot(watched);

    std::ofstream out(report + "/result.txt", std::ios::trunc);
    out << "saved " << (result.ok() ? "yes" : "no") << '\n'
        << "modified " << (doc.isModified() ? "yes" : "no") << '\n'
        << "file " << doc.fileName() << '\n'
        << "message " << result.message() << '\n';
    std::string warnings;
    for (const std::string& w : result.warnings()) warnings += (warnings.empty() ? "" : " | ") + w;
    out << "warnings " << warnings << '\n';
    out.close();
    if (!out || !vessik::faults::writeSnapshot(report + "/before.snap", before) ||
        !vessik::faults::writeSnapshot(report + "/after.snap", after)) {
        std::fprintf(stderr, "save_probe: cannot write the report in %s\n", report.c_str());
        return 4;
    }
    return 0;
}
