// libFuzzer entry point: the fragment reader, what Ctrl+V and `paste` read
// (see checkFragment in textform_check.h). Half the mutations change one
// value, key or length of a fragment that parses (see textmutator.h), half
// change bytes, so both the JSON syntax and what is done with a fragment
// that reads are reached.
#include <cstdio>
#include <cstdlib>

#include "textform_check.h"
#include "textmutation.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    if (seed % 2 == 0) return vessik::fuzzcheck::mutateTextInput(data, size, maxSize, seed / 2);
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = vessik::fuzzcheck::checkFragment({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fragment broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
