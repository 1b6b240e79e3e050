// libFuzzer entry point: import of valid text forms changed one value, key or
// length at a time (see textmutator.h), checked as the plain import harness
// checks arbitrary text (see textform_check.h).
#include <cstdio>
#include <cstdlib>

#include "textform_check.h"
#include "textmutation.h"

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    return vessik::fuzzcheck::mutateTextInput(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = vessik::fuzzcheck::checkImport({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "import broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
