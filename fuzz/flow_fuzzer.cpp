// libFuzzer entry point: the mission flow kept up to date through edits
// against one worked out afresh (see flowcheck.h; the input, flowinput.h).
#include <cstdio>
#include <cstdlib>

#include "flowcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = vessik::fuzzcheck::checkFlow({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "flow broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
