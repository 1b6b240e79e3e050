// The text-form mutation behind the structured harnesses' LLVMFuzzerCustomMutator
// (see textmutator.h), in a file of its own built without coverage feedback:
// its JSON parser's paths are the harness's own, not the code under test, and
// would otherwise fill the corpus with inputs that only parse differently.
#include "textmutation.h"

#include <cstring>
#include <string>

#include "textmutator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace vessik::fuzzcheck {

std::size_t mutateTextInput(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A mutant longer than the limit (a text grown to 32,768 characters) is
    // dropped for another try.
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        const auto changed = mutateTextForm(text, seed + attempt * 0x9E3779B9u);
        if (!changed) return LLVMFuzzerMutate(data, size, maxSize);  // not JSON: bytes, as the plain harness
        if (changed->size() <= maxSize) {
            std::memcpy(data, changed->data(), changed->size());
            return changed->size();
        }
    }
    return size;
}

}  // namespace vessik::fuzzcheck
