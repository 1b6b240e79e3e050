// libFuzzer entry point: arbitrary bytes as the text form given to import
// (see textform_check.h).
#include <cstdio>
#include <cstdlib>

#include "textform_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = vessik::fuzzcheck::checkImport({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "import broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
