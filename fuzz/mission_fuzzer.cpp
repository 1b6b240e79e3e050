// libFuzzer entry point: every input is expanded into a mission file (see
// missioninput.h), which goes through the reader and, when accepted, back
// through the writer (see roundtrip.h) and through the text form (see
// textform_check.h).
//
// VESSIK_FUZZ_EXPAND=PATH writes the expanded file of each input run to PATH
// before checking it, so a finding can be kept as the mission file it is.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "missioninput.h"
#include "roundtrip.h"
#include "textform_check.h"

// What costs more than reading an input runs on one input in this many: the
// mission check (VESSIK_CHECK_SHARE), reading the output again
// (VESSIK_REREAD_SHARE) and the text round trip (VESSIK_TEXT_CHECK_SHARE), a
// full export and import of up to megabytes of text. Which inputs is chosen by
// their bytes, so a finding repeats. The builds that run.sh uses run all of
// it on every input, but for the text round trip under the sanitizers (one in
// 16); the volume build spends most of its time in the reader (see CMakeLists.txt).
#ifndef VESSIK_CHECK_SHARE
#define VESSIK_CHECK_SHARE 1
#endif
#ifndef VESSIK_REREAD_SHARE
#define VESSIK_REREAD_SHARE 1
#endif
#ifndef VESSIK_TEXT_CHECK_SHARE
#define VESSIK_TEXT_CHECK_SHARE 1
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every run allocates and frees a few 100 KB buffers. By default the C
    // library hands such memory back to the system at each free and faults it
    // in again at the next run, which took most of the time of the build
    // without sanitizers; keep it instead. (The sanitizers' allocator ignores this.)
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint8_t> file;
    static const char* const expandTo = std::getenv("VESSIK_FUZZ_EXPAND");
    vessik::fuzzcheck::expandInput({data, size}, file);
    if (expandTo) {
        if (std::FILE* f = std::fopen(expandTo, "wb")) {
            if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
            std::fclose(f);
        }
    }
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // An allocation of exactly the file's size, so a read past its end is caught.
    const std::vector<std::uint8_t> exact(file.begin(), file.end());
#else
    const std::vector<std::uint8_t>& exact = file;
#endif
    // The input's hash, taken only for an accepted one.
    std::uint64_t h = 0;
    const auto depthOf = [&] {
        h = std::hash<std::string_view>{}({reinterpret_cast<const char*>(data), size});
        return vessik::fuzzcheck::Depth{.check = vessik::fuzzcheck::inShare(h, 1, VESSIK_CHECK_SHARE),
                                        .reread = vessik::fuzzcheck::inShare(h, 2, VESSIK_REREAD_SHARE)};
    };
    // The text round trip starts from the document the round trip read: the
    // same check as reading the file once more.
    vessik::MissionDocument doc;
    std::string problem = vessik::fuzzcheck::checkRoundTripWith(exact, doc, depthOf);
    if (problem.empty() && doc.loaded() && vessik::fuzzcheck::inShare(h, 3, VESSIK_TEXT_CHECK_SHARE))
        problem = vessik::fuzzcheck::checkTextOf(doc);
    if (!problem.empty()) {
        std::fprintf(stderr, "round trip broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
