// One structure-aware mutation of a text form in libFuzzer's buffer (see
// textmutator.h): the new size; bytes are changed instead when it is not JSON.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessik::fuzzcheck {

std::size_t mutateTextInput(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed);

}  // namespace vessik::fuzzcheck
