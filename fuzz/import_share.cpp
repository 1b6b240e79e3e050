// What a corpus of the import harnesses holds: how many of its inputs import,
// how many are refused as JSON and how many by the text form's own rules.
// Usage: import_share FOLDER...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "textform.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
        return 2;
    }
    for (int a = 1; a < argc; ++a) {
        std::size_t inputs = 0, imported = 0, notJson = 0;
        for (const auto& e : std::filesystem::directory_iterator(argv[a])) {
            if (!e.is_regular_file()) continue;
            std::ifstream f(e.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            std::vector<std::uint8_t> image;
            const vessik::Result r = vessik::textform::importText(text, image);
            ++inputs;
            if (r) ++imported;
            else if (r.message().starts_with("not valid JSON")) ++notJson;
        }
        std::printf("%s: %zu inputs, %zu import (%.1f%%), %zu not JSON, %zu refused by the text form\n", argv[a], inputs,
                    imported, inputs ? 100.0 * static_cast<double>(imported) / static_cast<double>(inputs) : 0.0,
                    notJson, inputs - imported - notJson);
    }
    return 0;
}
