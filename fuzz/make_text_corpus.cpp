// Writes the import fuzzer's seed corpus: the text forms of a few generated
// missions, small enough for the fuzzer's length limit.
// Usage: make_text_corpus FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "mission.h"
#include "missionfactory.h"
#include "textform.h"

using vessik::testkit::MissionShape;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Starts with one document, which becomes the plain new mission, text-0.json.
    std::vector<vessik::MissionDocument> docs(1);
    docs[0].newMission();
    vessik::MissionDocument added;
    added.newMission();
    added.addFlightGroup();
    // 0xE9 is a single Latin-1 byte, so this seed holds a name beyond ASCII.
    added.setFgName(2, "Caf\xE9");
    docs.push_back(added);
    // Covers a negative length, an empty text, a short one and one longer than 255.
    const std::vector<std::int16_t> lengths = {-3, 0, 5, 300};
    const MissionShape shape{.flightGroups = 1, .messages = 1, .tagLengths = lengths, .stringLengths = lengths, .seed = 3};
    vessik::MissionDocument random;
    // The generated bytes must pass the reader first, because exportText works on a document; a
    // refusal ends the tool with status 1.
    if (!vessik::MissionDocument::parse(vessik::testkit::makeMissionBytes(shape), random)) return 1;
    docs.push_back(random);

    const std::string dir = argv[1];
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const std::string text = vessik::textform::exportText(docs[i]);
        const std::string path = dir + "/text-" + std::to_string(i) + ".json";
        // Written as raw bytes, so the seed is exactly the exported text.
        if (!vessik::testkit::writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu text seeds in %s\n", docs.size(), dir.c_str());
    return 0;
}
