// libFuzzer entry point: import of valid text forms changed one value, key or
// length at a time (see textmutator.h), checked as the plain import harness
// checks arbitrary text (see textform_check.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textform_check.h"
#include "textmutator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A mutant longer than the limit (a text grown to 32,768 characters) is
    // dropped for another try.
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        const auto changed = vessik::fuzzcheck::mutateTextForm(text, seed + attempt * 0x9E3779B9u);
        if (!changed) return LLVMFuzzerMutate(data, size, maxSize);  // not JSON: bytes, as the plain harness
        if (changed->size() <= maxSize) {
            std::memcpy(data, changed->data(), changed->size());
            return changed->size();
        }
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = vessik::fuzzcheck::checkImport({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "import broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
