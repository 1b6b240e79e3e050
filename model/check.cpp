#include "check.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>

#include "flow.h"
#include "layout.h"
#include "references.h"
#include "vocab.h"

namespace vessik {

namespace {

constexpr int kOrderNone = 0;
constexpr int kOrderCircleWaypoints = 2;
// The Orders tab leaves an order target of class 255 alone: files use it for
// "no target", so it is not reported.
constexpr int kOrderClassNoTarget = 255;

int listSize(const vocab::Rows& rows) { return static_cast<int>(rows.size()); }

std::string num(int n) { return std::to_string(n); }

// Which regions have a name; read once per check.
struct RegionsNamed {
    explicit RegionsNamed(const MissionDocument& doc) {
        for (int r = 0; r < static_cast<int>(hdr::kRegionCount); ++r) named[r] = !doc.regionName(r).empty();
    }
    bool named[hdr::kRegionCount];
};

// Names the field at offset of a flight group record, and where it is shown.
void placeAt(Problem& p, std::size_t offset) {
    const fields::Field* f = fields::fieldAt(Block::FlightGroup, offset);
    if (!f) return;
    p.place = f->place;
    p.region = f->region;
    p.order = f->order;
    p.item = f->item;
    p.field = f->key().c_str();
    p.path = fields::placePath(*f);
}

Finding finding(Severity s, CheckKind k, Finding::Form form, int fg, std::size_t offset, std::int32_t a = 0,
                std::int32_t b = 0) {
    Finding f;
    f.severity = s;
    f.kind = k;
    f.form = form;
    f.fg = fg;
    f.recordOffset = static_cast<std::uint32_t>(offset);
    f.a = a;
    f.b = b;
    return f;
}

}  // namespace

std::string findingMessage(const Finding& f) {
    using Form = Finding::Form;
    switch (f.form) {
    case Form::Text: return f.text;
    case Form::BeyondList: {
        const fields::Field* field = f.what ? nullptr : fields::fieldAt(Block::FlightGroup, f.recordOffset);
        const std::string what = f.what ? f.what : field ? field->label() : std::string();
        return what + " " + num(f.a) + " is beyond its list (0 to " + num(f.b) + ")";
    }
    case Form::NamesMissing: return "names flight group " + num(f.a) + ", but the mission has " + num(f.b);
    case Form::NamesItself: return "names its own flight group";
    case Form::CraftUnnamed: return "craft type " + num(f.a) + " has no name (the list ends at " + num(f.b) + ")";
    case Form::CraftDontUse: return "craft type " + num(f.a) + " is a \"*DontUseMe\" row";
    case Form::CraftNone: return "craft type is <None>";
    case Form::NoCraft: return "the craft count is 0";
    case Form::CountCopy: return "the count's copy holds " + num(f.a) + ", the count " + num(f.b);
    case Form::EmptyName: return "the name is empty";
    case Form::OwnMothership: return "the flight group is its own mothership";
    case Form::PointUnnamedRegion: return "the point is in use, but region " + num(f.a) + " has no name";
    case Form::StartUnnamedRegion: return "the start point is in use, but region " + num(f.a) + " has no name";
    case Form::WaypointsMissing:
        return "\"" + vocab::orderTypeLabels()[kOrderCircleWaypoints] + "\" has no point in use";
    case Form::NoPlayer: return "no flight group is flown by player 1";
    case Form::MothershipNoCraft: return "the mothership FG " + num(f.a) + " has no craft";
    case Form::MothershipNeverArrives:
        return "the mothership FG " + num(f.a) + " never arrives (its arrival triggers can never hold)";
    case Form::NeverArrives: return "never arrives: " + MissionFlow::neverReasonText(f.fg, f.chain);
    case Form::GoalNeverMet:
        return std::string("the \"") + (f.a ? "bonus must" : "must") + "\" goal can never be met: " +
               (f.b ? "its condition is \"" + vocab::goalConditionLabels()[vocab::kConditionNeverTrue] + "\""
                    : std::string("the flight group never arrives"));
    }
    return {};
}

Problem describe(const Finding& f) {
    Problem p;
    p.severity = f.severity;
    p.kind = f.kind;
    p.fg = f.fg;
    p.recordOffset = f.recordOffset;
    // The mission's problem of players is shown on the player field, and has no offset of a record.
    placeAt(p, f.form == Finding::Form::NoPlayer ? fgrec::PlayerNumber.offset : f.recordOffset);
    if (f.form == Finding::Form::WaypointsMissing) {
        // A problem of the order's points as a whole, not of one point.
        p.place = Place::OrderPoints;
        p.item = 0;
        p.path = "Orders > Region " + num(p.region) + ", Order " + num(p.order) + " > Points";
    }
    p.message = findingMessage(f);
    return p;
}

std::string findingPath(const Finding& f) {
    if (f.form == Finding::Form::WaypointsMissing) return describe(f).path;
    const fields::Field* field =
        fields::fieldAt(Block::FlightGroup, f.form == Finding::Form::NoPlayer ? fgrec::PlayerNumber.offset : f.recordOffset);
    return field ? fields::placePath(*field) : std::string();
}

Finding fieldFinding(Severity severity, CheckKind kind, int fg, std::size_t offset, std::string message) {
    Finding f = finding(severity, kind, Finding::Form::Text, fg, offset);
    f.text = std::move(message);
    return f;
}

Problem fieldProblem(Severity severity, CheckKind kind, int fg, std::size_t offset, std::string message) {
    return describe(fieldFinding(severity, kind, fg, offset, std::move(message)));
}

namespace {

// Per byte of a flight group record: the rows of the list of the field
// there (the table's), or -1 where no field with a list lies.
const std::vector<int>& listSizes() {
    static const std::vector<int> sizes = [] {
        std::vector<int> out(block::kFlightGroup, -1);
        for (const fields::Field& f : fields::flightGroupRecord().fields)
            if (const vocab::Rows* rows = f.values(); rows && f.offset < out.size()) out[f.offset] = listSize(*rows);
        return out;
    }();
    return sizes;
}

// The fields of the General and Selections pages whose value is a row of
// their list, in the table's order: each is checked against its list. The
// craft type has a check of its own, and the player's rows are no values
// (every row but "Player 1" stores 0).
const std::vector<std::size_t>& identityLists() {
    static const std::vector<std::size_t> offsets = [] {
        std::vector<std::size_t> out;
        for (const fields::Field& f : fields::flightGroupRecord().fields) {
            if ((f.place != Place::General && f.place != Place::Selections) || !f.values()) continue;
            if (f.offset == fgrec::CraftType.offset || f.offset == fgrec::PlayerNumber.offset) continue;
            out.push_back(f.offset);
        }
        return out;
    }();
    return offsets;
}

using Form = Finding::Form;

// Collects the problems of one flight group; reads its record, the number
// of groups and which regions have a name. No text is written here: a
// finding keeps the values its message reads.
class GroupChecker {
public:
    GroupChecker(const MissionDocument& doc, const RegionsNamed& regions, int fg, std::vector<Finding>& out)
        : doc_(doc), regions_(regions), fg_(fg), rec_(doc.record(fg)), out_(out) {}

    void run() {
        if (rec_.size() < block::kFlightGroup) return;
        general();
        arrivalDeparture(fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::ArrivalMothership,
                         fgrec::ArrivalViaMothership);
        arrivalDeparture(fgrec::DepartureTrigger1, fgrec::DepartureTrigger2, fgrec::DepartureMothership,
                         fgrec::DepartureViaMothership);
        orders();
        goals();
        startPoints();
    }

private:
    int at(std::size_t offset) const { return rec_[offset]; }
    int word(std::size_t offset) const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(rec_[offset] | rec_[offset + 1] << 8));
    }

    Finding& add(Severity s, CheckKind k, Form form, std::size_t offset, std::int32_t a = 0, std::int32_t b = 0) {
        return out_.emplace_back(finding(s, k, form, fg_, offset, a, b));
    }

    // A value beyond the list of its selector. Returns false when reported.
    bool inList(int size, std::size_t offset, const char* what) {
        const int v = at(offset);
        if (v < size) return true;
        add(Severity::Error, CheckKind::ValueRange, Form::BeyondList, offset, v, size - 1).what = what;
        return false;
    }
    // The same for a field whose selector offers the field table's rows,
    // which give the list and the word for the value.
    bool inList(std::size_t offset) {
        const int size = listSizes()[offset];
        if (size < 0 || at(offset) < size) return true;
        return inList(size, offset, nullptr);  // the word, the field's label, is written with the message
    }

    // The index of a target whose class chooses its list: flight groups,
    // ship types or IFFs; the other classes take any byte.
    void targetIndex(int cls, std::size_t offset) {
        const int v = at(offset);
        if (cls == vocab::kClassFlightGroup) {
            if (v >= doc_.flightGroupCount())
                add(Severity::Error, CheckKind::Reference, Form::NamesMissing, offset, v + 1, doc_.flightGroupCount());
            else if (v == fg_ - 1)
                add(Severity::Warning, CheckKind::SelfReference, Form::NamesItself, offset);
        } else if (cls == vocab::kClassShipType) {
            inList(listSize(vocab::craftNames()) - 1, offset, "ship type index");
        } else if (cls == vocab::kClassIff) {
            inList(listSize(vocab::iffNames()), offset, "IFF");
        }
    }

    void general() {
        const int craft = at(fgrec::CraftType.offset);
        const auto& names = vocab::craftNames();
        const std::size_t craftType = fgrec::CraftType.offset;
        if (craft >= listSize(names))
            add(Severity::Error, CheckKind::CraftType, Form::CraftUnnamed, craftType, craft, listSize(names) - 1);
        else if (names[static_cast<std::size_t>(craft)] == "*DontUseMe")
            add(Severity::Error, CheckKind::CraftType, Form::CraftDontUse, craftType, craft);
        else if (craft == 0)
            add(Severity::Warning, CheckKind::CraftType, Form::CraftNone, craftType);

        if (at(fgrec::CraftCount.offset) == 0)
            add(Severity::Warning, CheckKind::NoCraft, Form::NoCraft, fgrec::CraftCount.offset);
        // The game reads one byte and the editor shows the other; a script
        // writing the text form can set one without the other.
        if (at(fgrec::CraftCountCopy.offset) != at(fgrec::CraftCount.offset))
            add(Severity::Warning, CheckKind::CountCopy, Form::CountCopy, fgrec::CraftCountCopy.offset,
                at(fgrec::CraftCountCopy.offset), at(fgrec::CraftCount.offset));
        if (rec_[fgrec::Name.offset] == 0)
            add(Severity::Warning, CheckKind::EmptyName, Form::EmptyName, fgrec::Name.offset);

        for (std::size_t offset : identityLists()) inList(offset);
    }

    void arrivalDeparture(std::size_t trigger1, std::size_t trigger2, ByteField mothership, ByteField via) {
        const std::size_t bases[] = {trigger1, trigger2};
        for (int t = 1; t <= 2; ++t) {
            const std::size_t base = bases[t - 1];
            const std::size_t cond = base + trigger::Condition.offset;
            // "Always" and "never" do not look at the target; a condition beyond
            // the list may, so its target is checked too.
            if (inList(cond) &&
                (at(cond) == vocab::kConditionAlwaysTrue || at(cond) == vocab::kConditionNeverTrue))
                continue;
            const std::size_t cls = base + trigger::TargetClass.offset;
            if (inList(cls)) targetIndex(at(cls), base + trigger::TargetIndex.offset);
            inList(base + trigger::Amount.offset);
        }

        if (at(via.offset) == 0) return;  // by hyperspace: the mothership byte is not used
        const int m = at(mothership.offset);
        if (m >= doc_.flightGroupCount())
            add(Severity::Error, CheckKind::Reference, Form::NamesMissing, mothership.offset, m + 1,
                doc_.flightGroupCount());
        else if (m == fg_ - 1)
            add(Severity::Error, CheckKind::SelfMothership, Form::OwnMothership, mothership.offset);
    }

    void orders() {
        for (int region = 1; region <= static_cast<int>(hdr::kRegionCount); ++region) {
            for (int ord = 1; ord <= 4; ++ord) {
                const std::size_t base = fgrec::orderBase(
                    fgrec::orderSlot(static_cast<std::size_t>(region - 1), static_cast<std::size_t>(ord - 1)));
                const std::size_t type = base + order::OrderType.offset;
                if (inList(type) && at(type) == kOrderNone) continue;  // an empty order: nothing else in it is read
                inList(base + order::Throttle.offset);
                for (int t = 1; t <= 4; ++t) orderTarget(base, t);
                orderPoints(base, at(type), region);
            }
        }
    }

    void orderTarget(std::size_t base, int t) {
        const std::size_t cls = base + order::targetClass(t).offset;
        if (at(cls) == kOrderClassNoTarget) return;
        // Target 1 picks its class from the narrow list, the others from the
        // wide one: the table gives each its own.
        if (inList(cls)) targetIndex(at(cls), base + order::targetIndex(t).offset);
    }

    void orderPoints(std::size_t base, int type, int region) {
        bool anyInUse = false;
        for (int p = 1; p <= static_cast<int>(order::kPoints); ++p) {
            const std::size_t enabled = base + order::pointBase(static_cast<std::size_t>(p)) + point::Enabled.offset;
            if (word(enabled) != 1) continue;
            anyInUse = true;
            if (regions_.named[region - 1]) continue;
            add(Severity::Warning, CheckKind::UnnamedRegion, Form::PointUnnamedRegion, enabled, region);
        }
        if (type == kOrderCircleWaypoints && !anyInUse)
            add(Severity::Warning, CheckKind::WaypointsMissing, Form::WaypointsMissing,
                base + order::pointBase(1) + point::Enabled.offset);
    }

    void goals() {
        for (int g = 1; g <= static_cast<int>(fgrec::kGoals); ++g) {
            const std::size_t base = fgrec::goalBase(static_cast<std::size_t>(g - 1));
            for (ByteField f : {goal::GoalKind, goal::GoalCondition, goal::GoalAmount}) inList(base + f.offset);
        }
    }

    void startPoints() {
        for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n) {
            const std::size_t enabled = fgrec::startPointBase(static_cast<std::size_t>(n)) + point::Enabled.offset;
            if (word(enabled) != 1) continue;  // a start point not in use is not read
            const std::size_t offset = fgrec::startPointRegion(static_cast<std::size_t>(n)).offset;
            if (!inList(offset)) continue;
            const int region = at(offset);
            if (!regions_.named[region])
                add(Severity::Warning, CheckKind::UnnamedRegion, Form::StartUnnamedRegion, offset, region + 1);
        }
    }

    const MissionDocument& doc_;
    const RegionsNamed& regions_;
    int fg_;
    std::span<const std::uint8_t> rec_;
    std::vector<Finding>& out_;
};

// "FG 3", "FG 3 and FG 7", ...; past three groups the rest are counted, so
// that a mission of many player groups does not build a text per pair.
std::string fgList(const std::vector<int>& fgs, int except) {
    constexpr std::size_t kNamed = 3;
    std::vector<std::string> parts;
    std::size_t others = 0;
    for (int fg : fgs) {
        if (fg == except) continue;
        if (++others <= kNamed) parts.push_back("FG " + num(fg));
    }
    if (others > kNamed) parts.push_back(num(static_cast<int>(others - kNamed)) + " more");
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

// A group that never arrives: its two arrival triggers joined so that they
// can never both (or either) hold.
bool neverArrives(std::span<const std::uint8_t> rec) {
    const bool never1 = rec[fgrec::ArrivalTrigger1 + trigger::Condition.offset] == vocab::kConditionNeverTrue;
    const bool never2 = rec[fgrec::ArrivalTrigger2 + trigger::Condition.offset] == vocab::kConditionNeverTrue;
    const bool joinedByOr = rec[fgrec::ArrivalAndOr.offset] == 1;
    return joinedByOr ? (never1 && never2) : (never1 || never2);
}

}  // namespace

void findFlightGroup(const MissionDocument& doc, int fg, std::vector<Finding>& out) {
    if (doc.hasFlightGroup(fg)) GroupChecker(doc, RegionsNamed(doc), fg, out).run();
}

namespace {

std::vector<Problem> described(const std::vector<Finding>& findings) {
    std::vector<Problem> out;
    out.reserve(findings.size());
    for (const Finding& f : findings) out.push_back(describe(f));
    return out;
}

}  // namespace

std::vector<Problem> checkFlightGroup(const MissionDocument& doc, int fg) {
    std::vector<Finding> found;
    findFlightGroup(doc, fg, found);
    return described(found);
}

namespace {

// The problems of player numbers: for the mission (fg 0) when no group is
// flown by player 1, for each such group when more than one is.
void playerProblems(const std::vector<int>& players, int fg, std::vector<Finding>& out) {
    if (fg == 0 && players.empty()) {
        out.push_back(finding(Severity::Error, CheckKind::PlayerCount, Form::NoPlayer, 0, 0));
    } else if (fg > 0 && players.size() > 1 && std::binary_search(players.begin(), players.end(), fg)) {
        // Rare, and the message names other groups: written now.
        out.push_back(fieldFinding(Severity::Error, CheckKind::PlayerCount, fg, fgrec::PlayerNumber.offset,
                                   std::string("flown by player 1, as ") + (players.size() == 2 ? "is " : "are ") +
                                       fgList(players, fg)));
    }
}

struct Method {
    ByteField mothership, via;
};
constexpr Method kMethods[] = {
    {fgrec::ArrivalMothership, fgrec::ArrivalViaMothership},
    {fgrec::DepartureMothership, fgrec::DepartureViaMothership},
};

// The group a method brings fg (whose record is rec) by, when it is another
// group of the mission; else 0.
int shipOf(const MissionDocument& doc, int fg, std::span<const std::uint8_t> rec, const Method& m) {
    if (rec[m.via.offset] == 0) return 0;
    const int ship = rec[m.mothership.offset] + 1;
    // A mothership that does not exist, or the group itself, is the group's own problem.
    return ship == fg || !doc.hasFlightGroup(ship) ? 0 : ship;
}

int shipOf(const MissionDocument& doc, int fg, const Method& m) { return shipOf(doc, fg, doc.record(fg), m); }

void mothershipProblems(const MissionDocument& doc, int fg, std::vector<Finding>& out) {
    for (const Method& m : kMethods) {
        const int ship = shipOf(doc, fg, m);
        if (ship == 0) continue;
        Form why = Form::Text;
        if (doc.byte(ship, fgrec::CraftCount) == 0)
            why = Form::MothershipNoCraft;
        else if (neverArrives(doc.record(ship)))
            why = Form::MothershipNeverArrives;
        if (why == Form::Text) continue;
        out.push_back(finding(Severity::Warning, CheckKind::MothershipAbsent, why, fg, m.mothership.offset, ship));
    }
}

constexpr std::size_t kChainSteps = 8;

// A group that never arrives (on the field that holds it back), and its
// goals that can therefore never be met (on each goal's condition).
void flowProblems(const MissionDocument& doc, const MissionFlow& flow, int fg, std::vector<Finding>& out) {
    // A message of a line or two: a long chain is cut short.
    std::vector<FlowCause> chain = flow.neverChain(doc, fg, kChainSteps);
    if (!chain.empty()) {
        const FlowCause& c = chain.front();
        std::size_t offset = fgrec::ArrivalMothership.offset;
        if (c.trigger) {
            const std::size_t base = c.trigger == 1 ? fgrec::ArrivalTrigger1 : fgrec::ArrivalTrigger2;
            offset = base + (c.kind == FlowCause::Kind::NeverTrue ? trigger::Condition.offset : trigger::TargetIndex.offset);
        }
        // One fault, one row: a missing group or the group itself named
        // there is an error of that field already, and so is a mothership
        // reported absent.
        const bool told = c.kind == FlowCause::Kind::Missing || (c.kind == FlowCause::Kind::Mothership && c.fg == fg) ||
                          std::any_of(out.begin(), out.end(), [&](const Finding& q) {
                              return q.fg == fg && q.recordOffset == offset;
                          });
        if (!told) {
            Finding& f = out.emplace_back(finding(Severity::Warning, CheckKind::NeverArrives, Form::NeverArrives, fg, offset));
            f.chain = std::move(chain);
        }
    }
    for (const GoalNeverMet& g : flow.goalsNeverMet(fg)) {
        const std::size_t base = fgrec::goalBase(static_cast<std::size_t>(g.goal - 1));
        const bool neverTrue = doc.record(fg)[base + goal::GoalCondition.offset] == vocab::kConditionNeverTrue;
        out.push_back(finding(g.bonus ? Severity::Warning : Severity::Error, CheckKind::GoalNeverMet, Form::GoalNeverMet,
                              fg, base + goal::GoalCondition.offset, g.bonus ? 1 : 0, neverTrue ? 1 : 0));
    }
}

// Whether the flow's problems at the end of out are what flowProblems would
// make now for a group whose record did not change: it arrives, and the same
// goals can never be met.
bool flowProblemsHold(const MissionFlow& flow, int fg, const std::vector<Finding>& out) {
    if (flow.arrival(fg).never()) return false;
    unsigned never = 0, bonus = 0;
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (it->kind == CheckKind::NeverArrives) return false;
        if (it->kind != CheckKind::GoalNeverMet) break;
        const std::size_t at = it->recordOffset - goal::GoalCondition.offset;
        const std::size_t g = (at - fgrec::goalBase(0)) / (fgrec::goalBase(1) - fgrec::goalBase(0));
        never |= 1u << g;
        if (it->a) bonus |= 1u << g;
    }
    return never == flow.goalsNeverMetBits(fg) && bonus == flow.bonusGoalsNeverMetBits(fg);
}

std::vector<int> playersOf(const MissionDocument& doc) {
    std::vector<int> players;
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg)
        if (doc.record(fg)[fgrec::PlayerNumber.offset] == 1) players.push_back(fg);
    return players;
}

}  // namespace

namespace {

std::vector<Finding> acrossFindings(const MissionDocument& doc) {
    std::vector<Finding> out;
    const std::vector<int> players = playersOf(doc);
    playerProblems(players, 0, out);
    if (players.size() > 1)
        for (int fg : players) playerProblems(players, fg, out);
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) mothershipProblems(doc, fg, out);
    MissionFlow flow;
    flow.reset(doc);
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) flowProblems(doc, flow, fg, out);
    // Each group's problems together, as AcrossGroupsCheck keeps them.
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) { return a.fg < b.fg; });
    return out;
}

}  // namespace

std::vector<Problem> checkAcrossGroups(const MissionDocument& doc) { return described(acrossFindings(doc)); }

// ------------------------------------------------------------ kept up to date

void AcrossGroupsCheck::reset(const MissionDocument& doc) {
    shared_ = nullptr;
    if (flowPrepared_ && flow_.size() == doc.flightGroupCount())
        flow_.update(doc, changedSincePrepared_);
    else
        flow_.reset(doc);
    forgetPreparedFlow();
    install(doc);
}

void AcrossGroupsCheck::reset(const MissionDocument& doc, const MissionFlow& shared) {
    shared_ = &shared;
    forgetPreparedFlow();
    flow_ = MissionFlow{};  // its memory is of no use now
    install(doc);
}

void AcrossGroupsCheck::install(const MissionDocument& doc) {
    const auto n = static_cast<std::size_t>(doc.flightGroupCount());
    byGroup_.assign(n + 1, {});
    rebuildIndex(doc);
    firstRenumbered_ = std::numeric_limits<int>::max();
    for (std::size_t fg = 0; fg <= n; ++fg) problemsFor(doc, static_cast<int>(fg), byGroup_[fg]);
}

void AcrossGroupsCheck::prepareFlow(const MissionDocument& doc) {
    flow_.reset(doc);
    flowPrepared_ = true;
    changedSincePrepared_.clear();
}

void AcrossGroupsCheck::prepared(std::span<const int> changed) {
    if (flowPrepared_) changedSincePrepared_.insert(changedSincePrepared_.end(), changed.begin(), changed.end());
}

void AcrossGroupsCheck::forgetPreparedFlow() {
    flowPrepared_ = false;
    changedSincePrepared_.clear();
}

const std::vector<Finding>& AcrossGroupsCheck::findingsOf(int fg) const {
    std::vector<Finding>& found = byGroup_[static_cast<std::size_t>(fg)];
    for (Finding& f : found) f.fg = fg;
    return found;
}

std::vector<Problem> AcrossGroupsCheck::problemsOf(int fg) const { return described(findingsOf(fg)); }

void AcrossGroupsCheck::problemsFor(const MissionDocument& doc, int fg, std::vector<Finding>& out) const {
    out.clear();
    playerProblems(players_, fg, out);
    if (fg > 0) {
        mothershipProblems(doc, fg, out);
        flowProblems(doc, flow(), fg, out);
    }
}

void AcrossGroupsCheck::rebuildIndex(const MissionDocument& doc) {
    const int n = doc.flightGroupCount();
    players_ = playersOf(doc);
    users_.assign(static_cast<std::size_t>(n) + 1, {});
    ships_.assign(static_cast<std::size_t>(n) + 1, {0, 0});
    for (int fg = 1; fg <= n; ++fg) {
        const std::span<const std::uint8_t> rec = doc.record(fg);
        for (std::size_t k = 0; k < 2; ++k)
            if (const int ship = shipOf(doc, fg, rec, kMethods[k])) {
                ships_[static_cast<std::size_t>(fg)][k] = ship;
                users_[static_cast<std::size_t>(ship)].push_back(fg);
            }
    }
    indexStale_ = false;
}

void AcrossGroupsCheck::renumber(const Renumbering& renumbering) {
    // A group taken out and put in again at once (a move) turns only the
    // places between the two; each step alone shifts every later group.
    renumbering.replay([&](int from, int to) { move(from, to); },
                       [&](int position, int delta) { renumber(position, delta); });
}

void AcrossGroupsCheck::move(int from, int to) {
    const auto size = byGroup_.size();
    if (indexStale_ || std::min(from, to) <= kMaxReferencedIndex + 1 || from < 1 || to < 1 ||
        static_cast<std::size_t>(std::max(from, to)) >= size || ships_.size() != size) {
        renumber(from, -1);
        renumber(to, 1);
        return;
    }
    // As renumber(from, -1) then renumber(to, 1).
    firstRenumbered_ = std::min(firstRenumbered_, std::min(from, to));
    if (!shared_) flow_.move(from, to);
    for (const int ship : ships_[static_cast<std::size_t>(from)])
        if (ship) std::erase(users_[static_cast<std::size_t>(ship)], from);
    std::erase(players_, from);
    auto turn = [&](auto& v, auto fresh) {
        moveElement(v, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        v[static_cast<std::size_t>(to)] = std::move(fresh);
    };
    turn(byGroup_, std::vector<Finding>{});
    turn(ships_, std::array<int, 2>{0, 0});
    turn(users_, std::vector<int>{});
    auto moved = [&](int& fg) {
        if (fg > from) --fg;
        if (fg >= to) ++fg;
    };
    const std::size_t ships = std::min(users_.size(), static_cast<std::size_t>(kMaxReferencedIndex) + 2);
    for (std::size_t ship = 0; ship < ships; ++ship)
        for (int& fg : users_[ship]) moved(fg);
    for (int& fg : players_) moved(fg);
}

void AcrossGroupsCheck::renumber(int position, int delta) {
    const auto pos = static_cast<std::size_t>(position);
    if (pos < 1 || pos > byGroup_.size() || (delta < 0 && pos == byGroup_.size())) {
        byGroup_.clear();  // cannot follow: the next update checks everything
        return;
    }
    if (delta > 0)
        byGroup_.insert(byGroup_.begin() + static_cast<std::ptrdiff_t>(pos), std::vector<Finding>{});
    else
        byGroup_.erase(byGroup_.begin() + static_cast<std::ptrdiff_t>(pos));
    firstRenumbered_ = std::min(firstRenumbered_, position);
    if (!shared_) flow_.renumber(position, delta);
    // Within reach of a one-byte reference the groups' ships may be others
    // now: read again at the next update. Past it no ship moved, and the
    // index follows the numbers without reading every record again (a read
    // of every record is a cache miss each at tens of thousands of groups).
    if (indexStale_ || position <= kMaxReferencedIndex + 1 || ships_.size() != byGroup_.size() - delta) {
        indexStale_ = true;
        return;
    }
    auto moved = [&](int& fg) {
        if (fg >= position) fg += delta;
    };
    if (delta > 0) {
        ships_.insert(ships_.begin() + static_cast<std::ptrdiff_t>(pos), std::array<int, 2>{0, 0});
        users_.insert(users_.begin() + static_cast<std::ptrdiff_t>(pos), std::vector<int>{});
    } else {
        for (const int ship : ships_[pos])
            if (ship) std::erase(users_[static_cast<std::size_t>(ship)], position);
        ships_.erase(ships_.begin() + static_cast<std::ptrdiff_t>(pos));
        users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(pos));
        std::erase(players_, position);
    }
    // Ships lie within reach, below position: only the users' numbers move,
    // and only a group within reach has users.
    const std::size_t ships = std::min(users_.size(), static_cast<std::size_t>(kMaxReferencedIndex) + 2);
    for (std::size_t ship = 0; ship < ships; ++ship)
        for (int& fg : users_[ship]) moved(fg);
    for (int& fg : players_) moved(fg);
}

std::vector<int> AcrossGroupsCheck::update(const MissionDocument& doc, std::span<const int> changed) {
    return updateWith(doc, changed, shared_ ? std::vector<int>{} : flow_.update(doc, changed));
}

std::vector<int> AcrossGroupsCheck::update(const MissionDocument& doc, std::span<const int> changed,
                                           std::span<const int> flowMoved) {
    return updateWith(doc, changed, std::vector<int>(flowMoved.begin(), flowMoved.end()));
}

std::vector<int> AcrossGroupsCheck::updateWith(const MissionDocument& doc, std::span<const int> changed,
                                               std::vector<int> flowMoved) {
    const int n = doc.flightGroupCount();
    std::vector<int> affected;
    if (byGroup_.size() != static_cast<std::size_t>(n) + 1) {
        if (shared_) reset(doc, *shared_);
        else reset(doc);
        for (int fg = 0; fg <= n; ++fg) affected.push_back(fg);
        return affected;
    }
    const bool renumbered = firstRenumbered_ != std::numeric_limits<int>::max();
    if (renumbered || indexStale_) {
        // Renumbered: every group with a player problem may read other numbers
        // now. Those are the groups player 1 flies, as the index followed
        // them; an index read again may name others, so all are looked at.
        if (indexStale_) {
            for (std::size_t fg = 0; fg < byGroup_.size(); ++fg)
                if (!byGroup_[fg].empty() && byGroup_[fg].front().kind == CheckKind::PlayerCount)
                    affected.push_back(static_cast<int>(fg));
            rebuildIndex(doc);
        }
        affected.push_back(0);
        affected.insert(affected.end(), players_.begin(), players_.end());
        // A slot names a group by one byte. Past that reach nothing a slot
        // names moved; within it, a group's ship may be another group now,
        // or none: every group that uses a ship or had a problem is checked.
        if (firstRenumbered_ <= kMaxReferencedIndex + 1)
            for (int fg = 1; fg <= n; ++fg) {
                const auto i = static_cast<std::size_t>(fg);
                if (!byGroup_[i].empty() || ships_[i][0] || ships_[i][1]) affected.push_back(fg);
            }
        firstRenumbered_ = std::numeric_limits<int>::max();
    }
    const std::vector<int> playersBefore = players_;
    for (const int fg : changed) {
        if (fg < 1 || fg > n) continue;
        const auto i = static_cast<std::size_t>(fg);
        affected.push_back(fg);
        // As a player.
        const bool player = doc.byte(fg, fgrec::PlayerNumber) == 1;
        const auto at = std::lower_bound(players_.begin(), players_.end(), fg);
        const bool was = at != players_.end() && *at == fg;
        if (player && !was) players_.insert(at, fg);
        if (!player && was) players_.erase(at);
        // As a user of ships.
        for (std::size_t k = 0; k < 2; ++k) {
            const int ship = shipOf(doc, fg, kMethods[k]);
            int& old = ships_[i][k];
            if (ship == old) continue;
            if (old) std::erase(users_[static_cast<std::size_t>(old)], fg);
            if (ship) users_[static_cast<std::size_t>(ship)].push_back(fg);
            old = ship;
        }
        // As a ship: its count or arrival may have changed what its users are told.
        affected.insert(affected.end(), users_[i].begin(), users_[i].end());
    }
    // Groups whose arrival, departure or goals the change moved, or that stay
    // away for what may be another reason now. One that arrives, at whatever
    // time, and was told of the same goals before is told the same now (a
    // delay early in a chain moves every group after it). A group edited
    // is among those affected and checked again whole.
    sortUnique(flowMoved, n);
    std::erase_if(flowMoved, [&](int fg) {
        return fg >= 1 && fg <= n && flowProblemsHold(flow(), fg, byGroup_[static_cast<std::size_t>(fg)]);
    });
    if (players_ != playersBefore) {
        affected.push_back(0);
        affected.insert(affected.end(), playersBefore.begin(), playersBefore.end());
        affected.insert(affected.end(), players_.begin(), players_.end());
    }
    sortUnique(affected, n);
    for (const int fg : affected)
        if (fg >= 0 && fg <= n) problemsFor(doc, fg, byGroup_[static_cast<std::size_t>(fg)]);
    // A group only the flow moved keeps its other problems (a delay early in
    // a chain moves every group after it): only its flow's are made again.
    std::vector<int> all;
    all.reserve(affected.size() + flowMoved.size());
    std::set_union(affected.begin(), affected.end(), flowMoved.begin(), flowMoved.end(), std::back_inserter(all));
    for (const int fg : flowMoved)
        if (fg >= 1 && fg <= n && !std::binary_search(affected.begin(), affected.end(), fg)) {
            std::vector<Finding>& out = byGroup_[static_cast<std::size_t>(fg)];
            // The flow's problems come last.
            while (!out.empty() && (out.back().kind == CheckKind::NeverArrives || out.back().kind == CheckKind::GoalNeverMet))
                out.pop_back();
            flowProblems(doc, flow(), fg, out);
        }
    return all;
}

std::vector<Problem> checkMission(const MissionDocument& doc) {
    std::vector<Finding> own;
    const RegionsNamed regions(doc);
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) GroupChecker(doc, regions, fg, own).run();
    const std::vector<Finding> across = acrossFindings(doc);
    // The mission first, then each group's problems together, each in the
    // order found: the two lists, each in group order, merged (a group's own
    // before its problems across groups), and only then written out.
    std::vector<Problem> out;
    out.reserve(own.size() + across.size());
    auto a = own.begin();
    auto b = across.begin();
    while (a != own.end() || b != across.end()) {
        if (b == across.end() || (a != own.end() && a->fg <= b->fg)) out.push_back(describe(*a++));
        else out.push_back(describe(*b++));
    }
    return out;
}

ProblemCounts countProblems(const std::vector<Problem>& problems) {
    ProblemCounts c;
    for (const Problem& p : problems) (p.severity == Severity::Error ? c.errors : c.warnings)++;
    return c;
}

ProblemCounts countProblems(const std::vector<Finding>& findings) {
    ProblemCounts c;
    for (const Finding& f : findings) (f.severity == Severity::Error ? c.errors : c.warnings)++;
    return c;
}

std::string problemTitle(const MissionDocument& doc, const Problem& p) {
    std::string head = "Mission";
    if (p.fg > 0) {
        head = "FG " + num(p.fg);
        const std::string name = doc.text(p.fg, fgrec::Name);
        if (!name.empty()) head += " " + name;
    }
    return p.path.empty() ? head : head + " > " + p.path;
}

const char* severityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

const char* checkKindName(CheckKind k) {
    switch (k) {
    case CheckKind::CraftType: return "craft-type";
    case CheckKind::ValueRange: return "value-range";
    case CheckKind::Reference: return "reference";
    case CheckKind::SelfMothership: return "self-mothership";
    case CheckKind::SelfReference: return "self-reference";
    case CheckKind::ClearedReference: return "cleared-reference";
    case CheckKind::MothershipAbsent: return "mothership-absent";
    case CheckKind::PlayerCount: return "player-count";
    case CheckKind::EmptyName: return "empty-name";
    case CheckKind::NoCraft: return "no-craft";
    case CheckKind::UnnamedRegion: return "unnamed-region";
    case CheckKind::WaypointsMissing: return "waypoints-missing";
    case CheckKind::CountCopy: return "count-copy";
    case CheckKind::NeverArrives: return "never-arrives";
    case CheckKind::GoalNeverMet: return "goal-never-met";
    }
    return "";
}

const char* placeName(Place p) {
    switch (p) {
    case Place::Mission: return "mission";
    case Place::General: return "general";
    case Place::Selections: return "selections";
    case Place::Orders: return "orders";
    case Place::OrderPoints: return "order-points";
    case Place::Arrival: return "arrival";
    case Place::Departure: return "departure";
    case Place::Goals: return "goals";
    case Place::Coordinates: return "coordinates";
    }
    return "";
}

}  // namespace vessik
