// Mission check: what the game would trip over in a mission that the editor
// lets through. Every check is a pure function of the document; every problem
// is a value with enough of a place to take the user to the field.
//
// What each part reads, for recomputing only what a change can affect:
// - checkFlightGroup(doc, fg) reads flight group fg's record, the number of
//   flight groups (references) and the four region names (points in use).
//   Recompute it for fg after any change to fg's record, and for every group
//   after a group is added or deleted or a region is renamed.
// - checkAcrossGroups(doc) holds the checks that compare groups with each
//   other: how many groups player 1 flies, whether a mothership is itself
//   in the mission, and the mission's flow (groups that never arrive, goals
//   that can never be met). It reads a few bytes of every record; recompute
//   it after every change.
// - checkMission(doc) is both, in flight group order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fields.h"
#include "flow.h"
#include "mission.h"

namespace vessik {

enum class Severity { Error, Warning };

// Which rule a problem breaks.
enum class CheckKind {
    CraftType,         // craft type with no name (or <None>)
    ValueRange,        // a value beyond the list its selector shows
    Reference,         // names a flight group the mission does not have
    SelfMothership,    // the group arrives at or departs to itself
    SelfReference,     // a trigger or an order target names its own group
    ClearedReference,  // an operation cleared a reference (listed in the editor for the session)
    MothershipAbsent,  // the mothership has no craft or never arrives
    PlayerCount,       // player 1 flies no group, or more than one
    EmptyName,         // flight group without a name
    NoCraft,           // craft count 0
    UnnamedRegion,     // a point in use lies in a region without a name
    WaypointsMissing,  // "Circle waypoints" with no point in use
    CountCopy,         // the two craft count bytes disagree
    NeverArrives,      // the group's arrival can never happen
    GoalNeverMet,      // a "must" or "bonus must" goal that can never be met
};

struct Problem {
    Severity severity = Severity::Error;
    CheckKind kind = CheckKind::ValueRange;
    int fg = 0;  // 1-based flight group; 0 = the mission as a whole
    Place place = Place::Mission;
    // Numbers as the pages show them, 1-based; 0 where they do not apply.
    int region = 0;  // Orders, OrderPoints: region of the order
    int order = 0;   // Orders, OrderPoints: order within the region
    int item = 0;    // trigger 1-2, order target 1-4, goal 1-8, start point 1-4, order point 1-8
    const char* field = "";        // the field's key in the field table, as the dump calls it ("Iff", "TargetIndex", ...)
    std::size_t recordOffset = 0;  // offset of that field in the flight group record (0 when fg is 0)
    std::string path;              // "Orders > Region 2, Order 3 > Target 1"; the group is not part of it
    std::string message;           // plain ASCII; names no flight group by its name
};

// A problem as the check finds it, before its texts are written: the rule,
// the field and the few values its message reads. describe() writes the
// Problem from it alone, so the editor, which keeps every problem of the
// mission, writes texts only for the rows it shows.
struct Finding {
    // Which message of its kind the problem reads.
    enum class Form : std::uint8_t {
        Text,                    // the message is text
        BeyondList,              // "<what> <a> is beyond its list (0 to <b>)"
        NamesMissing,            // "names flight group <a>, but the mission has <b>"
        NamesItself,             // "names its own flight group"
        CraftUnnamed,            // "craft type <a> has no name (the list ends at <b>)"
        CraftDontUse,            // "craft type <a> is a "*DontUseMe" row"
        CraftNone,               // "craft type is <None>"
        NoCraft,                 // "the craft count is 0"
        CountCopy,               // "the count's copy holds <a>, the count <b>"
        EmptyName,               // "the name is empty"
        OwnMothership,           // "the flight group is its own mothership"
        PointUnnamedRegion,      // "the point is in use, but region <a> has no name"
        StartUnnamedRegion,      // "the start point is in use, but region <a> has no name"
        WaypointsMissing,        // on the order's points as a whole
        NoPlayer,                // the mission's: placed on the player field, at offset 0
        MothershipNoCraft,       // "the mothership FG <a> has no craft"
        MothershipNeverArrives,  // "the mothership FG <a> never arrives (...)"
        NeverArrives,            // "never arrives: " and the chain read out
        GoalNeverMet,            // a: a "bonus must" goal, b: its condition is "never"
    };
    Severity severity = Severity::Error;
    CheckKind kind = CheckKind::ValueRange;
    Form form = Form::Text;
    int fg = 0;  // 1-based flight group; 0 = the mission as a whole
    std::uint32_t recordOffset = 0;
    std::int32_t a = 0, b = 0;
    const char* what = nullptr;    // BeyondList: the value's name (null: its field's label)
    std::vector<FlowCause> chain;  // NeverArrives: why, as the flow found it
    std::string text;              // Text: the message
    friend bool operator==(const Finding&, const Finding&) = default;
};

// The Problem a finding stands for, texts and place included; its path and
// message alone, for a row that shows them.
Problem describe(const Finding& f);
std::string findingPath(const Finding& f);
std::string findingMessage(const Finding& f);

std::vector<Problem> checkFlightGroup(const MissionDocument& doc, int fg);
// The same, without texts, added to out.
void findFlightGroup(const MissionDocument& doc, int fg, std::vector<Finding>& out);
// A problem of the field at offset of flight group fg's record, placed as the check places it.
Problem fieldProblem(Severity severity, CheckKind kind, int fg, std::size_t offset, std::string message);
Finding fieldFinding(Severity severity, CheckKind kind, int fg, std::size_t offset, std::string message);
std::vector<Problem> checkAcrossGroups(const MissionDocument& doc);

// The checks across groups kept up to date as the mission changes, so that a
// change costs the groups it touches and those that name them, not a walk of
// the mission. problemsOf(fg) equals the problems checkAcrossGroups gives fg
// (0: the mission), in the same order.
class AcrossGroupsCheck {
public:
    void reset(const MissionDocument& doc);
    // The same over a flow its owner keeps current with the document (the
    // editor keeps one for every window that reads it): renumber() leaves
    // it alone, and update() is told which groups its updates named. It
    // must outlive the check, or the next reset.
    void reset(const MissionDocument& doc, const MissionFlow& shared);
    // Works the mission's flow out now, for the next reset to use (a check
    // in slices gives it a slice of its own); groups edited until then are
    // named by prepared(). A reset without it works the flow out itself.
    void prepareFlow(const MissionDocument& doc);
    void prepared(std::span<const int> changed);
    void forgetPreparedFlow();
    // A group put in (delta 1) or taken out (-1) at position, before update.
    void renumber(int position, int delta);
    // Every step of a change's renumbering, in order, before update.
    void renumber(const Renumbering& renumbering);
    // The same as renumber(from, -1) then renumber(to, 1), in time
    // proportional to the places between them.
    void move(int from, int to);
    // After the bytes of the changed groups (numbered as now) changed: brings
    // the problems up to date and returns the groups whose problems were
    // made again, in order (0 first when the mission's were).
    std::vector<int> update(const MissionDocument& doc, std::span<const int> changed);
    // Over a shared flow (the form above then takes no group as moved by
    // the flow): flowMoved are the groups its updates named since the last
    // update, numbered as now, in any order, repeats allowed.
    std::vector<int> update(const MissionDocument& doc, std::span<const int> changed, std::span<const int> flowMoved);
    // The findings carry the group's number as it is when they are read:
    // a group put in or taken out moves the numbers of every group after it,
    // which are put right here, for the groups read, not for all of them.
    const std::vector<Finding>& findingsOf(int fg) const;
    std::vector<Problem> problemsOf(int fg) const;

private:
    const MissionFlow& flow() const { return shared_ ? *shared_ : flow_; }
    void install(const MissionDocument& doc);
    std::vector<int> updateWith(const MissionDocument& doc, std::span<const int> changed, std::vector<int> flowMoved);
    void problemsFor(const MissionDocument& doc, int fg, std::vector<Finding>& out) const;

    void rebuildIndex(const MissionDocument& doc);

    mutable std::vector<std::vector<Finding>> byGroup_;  // index fg, 0 the mission (numbers in them: see findingsOf)
    std::vector<int> players_;                   // groups flown by player 1, in order
    std::vector<std::vector<int>> users_;        // by ship: the groups that arrive or depart by it
    std::vector<std::array<int, 2>> ships_;      // by group: its arrival and departure ship (0: none)
    MissionFlow flow_;                     // its own, when no flow is shared with it
    const MissionFlow* shared_ = nullptr;
    bool flowPrepared_ = false;
    std::vector<int> changedSincePrepared_;
    bool indexStale_ = false;
    int firstRenumbered_ = std::numeric_limits<int>::max();  // the first position put in or taken out since the last update
};
std::vector<Problem> checkMission(const MissionDocument& doc);

struct ProblemCounts {
    int errors = 0;
    int warnings = 0;
};
ProblemCounts countProblems(const std::vector<Problem>& problems);
ProblemCounts countProblems(const std::vector<Finding>& findings);

// "FG 12 Alpha 3 > Orders > Region 2, Order 3 > Target 1", or "Mission > ..."
// (the name is the record's bytes, as the document holds them).
std::string problemTitle(const MissionDocument& doc, const Problem& p);

const char* severityName(Severity s);  // "error", "warning"
const char* checkKindName(CheckKind k);  // "craft-type", "value-range", ...
const char* placeName(Place p);          // "mission", "general", ...

}  // namespace vessik
