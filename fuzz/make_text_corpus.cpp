// Writes the import fuzzers' seed corpus: the text forms of a few generated
// missions; and, given a second folder, the fragment fuzzer's: a few of their
// flight groups as the clipboard holds them.
// Usage: make_text_corpus FOLDER [FRAGMENT_FOLDER]
#include <cstdio>
#include <string>
#include <vector>

#include "groupops.h"
#include "mission.h"
#include "missionfactory.h"
#include "textform.h"

using vessik::testkit::MissionShape;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [FRAGMENT_FOLDER]\n", argv[0]);
        return 2;
    }
    std::vector<vessik::MissionDocument> docs(1);
    docs[0].newMission();
    vessik::MissionDocument added;
    added.newMission();
    added.addFlightGroup();
    added.setFgName(2, "Caf\xE9");
    docs.push_back(added);
    const std::vector<std::int16_t> lengths = {-3, 0, 5, 300};
    const MissionShape shape{.flightGroups = 1, .messages = 1, .tagLengths = lengths, .stringLengths = lengths, .seed = 3};
    vessik::MissionDocument random;
    if (!vessik::MissionDocument::parse(vessik::testkit::makeMissionBytes(shape), random)) return 1;
    docs.push_back(random);

    const std::string dir = argv[1];
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const std::string text = vessik::textform::exportText(docs[i]);
        const std::string path = dir + "/text-" + std::to_string(i) + ".json";
        if (!vessik::testkit::writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu text seeds in %s\n", docs.size(), dir.c_str());
    if (argc == 3) {
        vessik::MissionDocument three;
        if (!vessik::MissionDocument::parse(vessik::testkit::makeMissionBytes({.flightGroups = 3, .messages = 0, .seed = 5}), three))
            return 1;
        // One group; two with a gap between them; the random mission's group.
        const vessik::GroupFragment fragments[] = {vessik::takeGroups(docs[1], {2}, "/missions/one.tie"),
                                                   vessik::takeGroups(three, {1, 3}, "/missions/three.tie"),
                                                   vessik::takeGroups(random, {1})};
        int i = 0;
        for (const auto& fragment : fragments) {
            const std::string text = vessik::textform::exportFragment(fragment);
            const std::string path = std::string(argv[2]) + "/fragment-" + std::to_string(i++) + ".json";
            if (!vessik::testkit::writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()))) return 1;
        }
        std::printf("%d fragment seeds in %s\n", i, argv[2]);
    }
    return 0;
}
