// What a few folders hold: every entry with its kind and content, so a test can
// say "exactly as before" in one comparison, covering changed bytes, replaced
// links and left-over temporary files alike. Shared by save_probe, which takes
// the snapshots where the test cannot look (inside a private mount), and by the
// tests that read them back.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vessik::faults {

// Key: "folder/name" (or the folder itself when it does not exist).
// Value: "file " + bytes, "link " + link text, "folder", "missing" or "other".
// A plain file also has "folder/name#meta": its mode, owner, group and number
// of hard links, so that "as before" covers whose file it is.
using Snapshot = std::map<std::string, std::string>;

inline std::string readWhole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string metaOf(const struct stat& st) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "mode %04o uid %u gid %u links %u", static_cast<unsigned>(st.st_mode & 07777),
                  static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid),
                  static_cast<unsigned>(st.st_nlink));
    return buf;
}

inline Snapshot takeSnapshot(const std::vector<std::string>& folders) {
    Snapshot s;
    for (const std::string& folder : folders) {
        DIR* d = opendir(folder.c_str());
        if (!d) {
            s[folder] = "missing";
            continue;
        }
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + name;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) {
                s[path] = "missing";
            } else if (S_ISLNK(st.st_mode)) {
                std::vector<char> buf(static_cast<std::size_t>(st.st_size) + 1);
                const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
                s[path] = "link " + std::string(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
            } else if (S_ISREG(st.st_mode)) {
                s[path] = "file " + readWhole(path);
                s[path + "#meta"] = metaOf(st);
            } else if (S_ISDIR(st.st_mode)) {
                s[path] = "folder";
            } else {
                s[path] = "other";
            }
        }
        closedir(d);
    }
    return s;
}

// Length-prefixed so that file contents of any bytes survive.
inline bool writeSnapshot(const std::string& path, const Snapshot& s) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (const auto& [key, value] : s) f << key.size() << ' ' << value.size() << '\n' << key << value;
    return static_cast<bool>(f);
}

inline bool readSnapshot(const std::string& path, Snapshot& s) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    s.clear();
    std::size_t keyLen = 0, valueLen = 0;
    while (f >> keyLen >> valueLen) {
        if (f.get() != '\n') return false;
        std::string key(keyLen, '\0'), value(valueLen, '\0');
        if (!f.read(key.data(), static_cast<std::streamsize>(keyLen)) ||
            !f.read(value.data(), static_cast<std::streamsize>(valueLen)))
            return false;
        s.emplace(std::move(key), std::move(value));
    }
    return f.eof();
}

}  // namespace vessik::faults
