// make_mission N OUT: a mission of N flight groups (the test factory's
// shapes, every field varied), for measuring whole commands on it.
#include <cstdio>
#include <cstdlib>

#include "missionfactory.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_mission N OUT\n");
        return 2;
    }
    vessik::testkit::MissionShape shape;
    shape.flightGroups = std::atoi(argv[1]);
    shape.seed = 11;
    vessik::testkit::writeBytes(argv[2], vessik::testkit::makeMissionBytes(shape));
    return 0;
}
