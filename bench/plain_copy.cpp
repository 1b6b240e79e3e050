// The least a safe copy of a file can do: read it whole, write it to a
// temporary file beside the target, sync it, rename it over the target and
// sync the folder. vessik-cli copy is measured beside it. Given no files it
// only starts and ends, for its memory at start.
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 0;
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return 1;
    const auto size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> buf(new char[size]);
    std::size_t got = 0;
    for (ssize_t n; got < size && (n = read(in, buf.get() + got, size - got)) > 0;) got += static_cast<std::size_t>(n);
    close(in);
    if (got != size) return 1;
    const std::string target = argv[2];
    std::string tmp = target + ".XXXXXX";
    const int out = mkstemp(tmp.data());
    if (out < 0) return 1;
    std::size_t put = 0;
    for (ssize_t n; put < size && (n = write(out, buf.get() + put, size - put)) > 0;) put += static_cast<std::size_t>(n);
    if (put != size || fsync(out) != 0 || close(out) != 0 || std::rename(tmp.c_str(), target.c_str()) != 0) return 1;
    const std::string dir = target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/') + 1);
    const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0 || fsync(d) != 0) return 1;
    close(d);
    return 0;
}
