// libFuzzer entry point: every input goes through the reader and, when
// accepted, back through the writer (see roundtrip.h) and through the text
// form (see textform_check.h).
#include <cstdio>
#include <cstdlib>

#include "roundtrip.h"
#include "textform_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = vessik::fuzzcheck::checkRoundTrip({data, size});
    if (problem.empty()) problem = vessik::fuzzcheck::checkTextRoundTrip({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "round trip broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
