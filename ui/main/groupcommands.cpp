// The group commands act on the groups chosen in the list or on the map (the
// flight group editor's), and choose what the pages show afterwards.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>
#include <algorithm>

#include "common/controlrules.h"
#include "common/fglist.h"
#include "groupops.h"
#include "groupcommands.h"
#include "pages/flightgroupeditor.h"
#include "session/missionsession.h"
#include "mission.h"
#include "docks/issueswindow.h"
#include "session/prompts.h"
#include "session/qtext.h"
#include "session/settings.h"
#include "textform.h"
#include "session/editsession.h"

namespace vessik::ui {

namespace {

const QString kFragmentMime = QStringLiteral("application/x-vessik-flight-groups");

QStringList linesOf(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) out.append(fromBytes(line));
    return out;
}

// The groups of a paste by the names they were copied with ("Beta 1, Red 1"),
// as group steps name a few groups; more, or nameless ones, by their count.
QString pastedText(const GroupFragment& fragment) {
    constexpr int kNamed = 3;
    const int n = fragment.count();
    QStringList names;
    for (int i = 0; i < n && n <= kNamed; ++i) {
        const char* rec = reinterpret_cast<const char*>(fragment.records.data()) + std::size_t(i) * block::kFlightGroup;
        const char* name = rec + fgrec::Name.offset;
        names.append(fromBytes(std::string(name, std::find(name, name + fgrec::Name.width, '\0'))));
    }
    if (names.isEmpty() || names.contains(QString()))
        return n == 1 ? QStringLiteral("1 flight group") : QStringLiteral("%1 flight groups").arg(n);
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString GroupCommands::groupsText(const std::vector<int>& groups) const {
    // A few groups by number and name ("FG 5 Red 1, FG 10 Red 2"); more by their count.
    constexpr std::size_t kNamed = 3;
    if (groups.size() > kNamed) return QStringLiteral("%1 flight groups").arg(groups.size());
    QStringList parts;
    for (int fg : groups) {
        QString t = QStringLiteral("FG %1").arg(fg);
        if (const QString name = fromBytes(session_.document().text(fg, fgrec::Name)); !name.isEmpty()) t += QLatin1Char(' ') + name;
        parts.append(t);
    }
    return parts.join(QStringLiteral(", "));
}

void GroupCommands::noteCleared(const GroupEdit& edit, const QString& by) {
    if (edit.cleared.empty()) return;
    if (issues_) issues_->issues().addCleared(edit.cleared, by);
}

GroupCommands::GroupCommands(MissionSession& session, FlightGroupEditor& editor, FlightGroupList& list, QMenu* edit,
                             QObject* parent)
    : QObject(parent), session_(session), editor_(editor), list_(list) {
    FlightGroupList* ListFG = &list_;
    ListFG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFG->setContextMenuPolicy(Qt::ActionsContextMenu);
    struct Item {
        QAction** action;
        const char* text;
        const char* name;
        QKeySequence key;
        std::function<void()> run;
        bool asks = false;  // may open a question: run once the key or menu handling has returned
    };
    const Item items[] = {
        {&actDuplicate_, "&Duplicate", "Duplicate", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { duplicateGroups(); }},
        {&actCopy_, "&Copy", "Copy", QKeySequence::Copy, [this] { copyGroups(); }},
        {&actCut_, "Cu&t", "Cut", QKeySequence::Cut, [this] { cutGroups(); }, true},
        {&actPaste_, "&Paste", "Paste", QKeySequence::Paste, [this] { pasteGroups(); }, true},
        {&actMoveUp_, "Move &up", "Move up", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), [this] { moveGroupsBy(-1); }},
        {&actMoveDown_, "Move do&wn", "Move down", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
         [this] { moveGroupsBy(1); }},
    };
    // The list's own keys, also in its right-click menu. The keys stay the
    // list's (after the tab, the menu only names them); a delete asks once
    // the menu has closed.
    auto* add = new QAction(QStringLiteral("&Add\tIns"), ListFG);
    add->setObjectName(QStringLiteral("AddFlightGroup"));
    connect(add, &QAction::triggered, ListFG, &FlightGroupList::addRequested);
    auto* remove = new QAction(QStringLiteral("De&lete\tDel"), ListFG);
    remove->setObjectName(QStringLiteral("DeleteFlightGroup"));
    connect(remove, &QAction::triggered, ListFG, &FlightGroupList::deleteRequested);
    auto* apart = new QAction(ListFG);
    apart->setSeparator(true);
    ListFG->addActions({add, remove, apart});
    edit->addSeparator();
    for (const Item& i : items) {
        QAction* a = edit->addAction(QString::fromLatin1(i.text));
        a->setObjectName(QString::fromLatin1(i.name));
        a->setShortcut(i.key);
        // Copy and paste keys stay the text boxes' own: these act while the
        // list has the focus, and from the menus.
        a->setShortcutContext(Qt::WidgetShortcut);
        ListFG->addAction(a);
        // A question is a box with its own event loop: Cut and Paste, which
        // may ask, start once the action's own handling has returned.
        connect(a, &QAction::triggered, this, i.run, i.asks ? Qt::QueuedConnection : Qt::AutoConnection);
        *i.action = a;
    }
    connect(ListFG, &FlightGroupList::moveRequested, this, &GroupCommands::dropGroups);
    // The list's Insert puts the group in after the one on the pages; the
    // button adds at the end.
    connect(ListFG, &FlightGroupList::addRequested, this, [this] { addFlightGroupAfter(session_.currentFg()); });
    // Queued: the delete question is a box with its own event loop, opened
    // once the list's key handling has returned.
    connect(ListFG, &FlightGroupList::deleteRequested, this, &GroupCommands::DeleteFlightGroupCommand,
            Qt::QueuedConnection);
}

void GroupCommands::setIssues(IssuesWindow* issues) { issues_ = issues; }

QList<QAction*> GroupCommands::selectionKeys() const {
    return {actDuplicate_, actCopy_, actCut_, actPaste_, actMoveUp_, actMoveDown_};
}

std::vector<int> GroupCommands::selectedGroups() const { return editor_.chosenGroups(); }

void GroupCommands::AddFlightGroupCommand() { addFlightGroupAfter(0); }

void GroupCommands::addFlightGroupAfter(int after) {
    const MissionDocument& doc = session_.document();
    if (!doc.loaded()) return;
    if (doc.flightGroupCount() >= MissionDocument::kMaxFlightGroups) {
        session_.showCommandError(
            QStringLiteral("A mission holds at most %1 flight groups.").arg(MissionDocument::kMaxFlightGroups));
        return;
    }
    // Put in after that group (at the end for none), moved there in the
    // same step so every reference keeps naming its group.
    int added = 0;
    const FlightGroupEditor::OneLoad once(editor_);
    if (session_.edits().edit(this, [&](MissionDocument& d) {
            added = d.addFlightGroup();
            if (added > 0 && after > 0 && after + 1 < added) {
                GroupEdit moved;
                if (vessik::moveGroups(d, {added}, after + 1, moved)) added = after + 1;
            }
        }))
        // The new group is what the user wants to fill in next.
        editor_.selectFlightGroup(added);
}

void GroupCommands::DeleteFlightGroupCommand() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    GroupEdit edit;
    removeGroups(groups, QStringLiteral("Delete"), edit);
}

QString GroupCommands::clipboardSource() const {
    // For the reader of the text only: a paste tells its own document by the
    // document's token, never by a file name.
    return QString::fromStdString(session_.document().fileName());
}

bool GroupCommands::runGroupEdit(const QString& name, const std::function<Result(MissionDocument&, GroupEdit&)>& op,
                            GroupEdit& edit, int keepCurrent, bool sayCleared) {
    Result result = Result::success();
    {
        // The pages are loaded once, with the group the command chose.
        const FlightGroupEditor::OneLoad once(editor_);
        session_.edits().edit(this, [&](MissionDocument& d) { result = op(d, edit); }, EditSession::Typing::Step, name);
        if (!result) {
            session_.showCommandError(QString::fromStdString(result.message()));
            return false;
        }
        const bool keep = keepCurrent > 0 && keepCurrent < static_cast<int>(edit.placed.size());
        editor_.selectGroups(edit.placed, keep ? edit.placed[static_cast<std::size_t>(keepCurrent)] : 0);
    }
    noteCleared(edit, name);
    if (sayCleared && !edit.cleared.empty()) {
        // Said once the command's own handling is over: the box has its own loop.
        const QStringList lines = linesOf(describeCleared(session_.document(), edit.cleared));
        session_.tellLater(QStringLiteral("These references name no flight group now (they are listed in "
                                          "the Issues window):\n") +
                           lines.join(QLatin1Char('\n')));
    }
    return true;
}

void GroupCommands::duplicateGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    GroupEdit edit;
    const bool rename = settings::renameCopies();
    runGroupEdit(QStringLiteral("Duplicate %1").arg(groupsText(groups)),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::duplicateGroups(d, groups, e, rename); }, edit);
}

namespace {

void putOnClipboard(const GroupFragment& fragment) {
    const std::string text = textform::exportFragment(fragment);
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(text);
    data->setData(kFragmentMime, bytes);
    data->setText(QString::fromUtf8(bytes));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

void GroupCommands::copyGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    putOnClipboard(takeGroups(session_.document(), groups, clipboardSource().toStdString(), true));
    session_.say(QStringLiteral("Copied %1").arg(groupsText(groups)), 3000);
}

bool GroupCommands::removeGroups(const std::vector<int>& groups, const QString& verb, GroupEdit& edit) {
    const bool one = groups.size() == 1;
    QStringList lines;
    // The lines of the References window; with several groups, each says
    // which of them it names.
    for (const RefSlot& ref : referencesFromOutside(session_.document(), groups)) {
        QString line = fromBytes(referenceLine(session_.document(), ref));
        if (!one) {
            const int named = session_.document().record(ref.fromFg)[ref.offset] + 1;
            line += QStringLiteral(" names FG %1").arg(named);
            if (const QString n = fromBytes(session_.document().text(named, fgrec::Name)); !n.isEmpty()) line += QLatin1Char(' ') + n;
        }
        lines.append(line);
    }
    const QString what = one ? fromBytes(session_.document().listText(groups.front())) : QStringLiteral("%1 flight groups").arg(groups.size());
    if (!lines.isEmpty() && !session_.prompts().confirmDelete(session_.window(), what, lines)) return false;
    const QString name = QStringLiteral("%1 %2").arg(verb, groupsText(groups));
    Result result = Result::success();
    {
        const FlightGroupEditor::ChoosingNext next(editor_);
        editor_.showNoFlightGroup();  // before the change: see showNoFlightGroup
        session_.edits().edit(this, [&](MissionDocument& d) { result = vessik::deleteGroups(d, groups, edit); },
                              EditSession::Typing::Step, name);
        if (result) editor_.selectAfterRemoving(groups.front());
    }
    if (!result) {
        session_.showCommandError(QString::fromStdString(result.message()));
        return false;
    }
    noteCleared(edit, name);
    return true;
}

void GroupCommands::cutGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    const QString what = groupsText(groups);
    GroupFragment fragment = takeGroups(session_.document(), groups, clipboardSource().toStdString(), true);
    GroupEdit edit;
    if (!removeGroups(groups, QStringLiteral("Cut"), edit)) return;
    // The paste of this cut gives the cleared references to the copies.
    fragment.isCut = true;
    fragment.cut = edit.cut;
    putOnClipboard(fragment);
    session_.say(QStringLiteral("Cut %1").arg(what), 3000);
}

void GroupCommands::pasteGroups() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Read on the window's thread: copied groups at about 80 MB a second, a
    // text of nothing but empty objects at about 15. A larger clipboard
    // would freeze the window for longer than about a second.
    constexpr qsizetype kMaxPasteBytes = 16 << 20;
    QByteArray bytes;
    if (data && data->hasFormat(kFragmentMime)) {
        bytes = data->data(kFragmentMime);
    } else if (data && data->hasText()) {
        const QString text = data->text();
        // Each character is a byte or more: a text that long is not converted.
        bytes = text.size() > kMaxPasteBytes ? QByteArray(text.size(), ' ') : text.toUtf8();
    }
    if (bytes.size() > kMaxPasteBytes) {
        session_.showCommandError(QStringLiteral("Cannot paste: the clipboard holds %1 MB of text, and the editor pastes at most "
                                        "16 MB (about 1,000 flight groups) at once. Copy fewer flight groups at a "
                                        "time, or use vessik-cli paste.")
                             .arg((bytes.size() + (1 << 20) - 1) >> 20));
        return;
    }
    GroupFragment fragment;
    const Result read = textform::importFragment(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), fragment);
    if (!read) {
        session_.showCommandError(QStringLiteral("Cannot paste: %1").arg(QString::fromStdString(read.message())));
        return;
    }
    const bool sameDocument = !fragment.token.empty() && fragment.token == session_.document().token();
    PasteOptions options;
    // The paste of a cut whose groups are gone is the end of a move: they keep their names.
    bool moving = sameDocument && fragment.isCut;
    for (std::uint64_t id : fragment.ids) moving = moving && session_.document().findGroup(id) == 0;
    options.rename = settings::renameCopies() && !moving;
    bool asked = false;
    if (!sameDocument) {
        // The references not found first, then those found, each by both names.
        std::vector<OutsideReference> outside = resolveOutside(session_.document(), fragment);
        std::stable_partition(outside.begin(), outside.end(), [](const OutsideReference& o) { return !o.found; });
        if (!outside.empty() && !outside.front().found) {
            asked = true;
            switch (session_.prompts().askOutsideReferences(session_.window(), linesOf(describeOutside(outside)))) {
            case OutsideAnswer::Cancel: return;
            case OutsideAnswer::KeepNumbers: options.keepUnfound = true; break;
            case OutsideAnswer::Clear: break;
            }
        }
    }
    const int after = session_.currentFg() > 0 ? session_.currentFg() : session_.document().flightGroupCount();
    GroupEdit edit;
    const QString name = QStringLiteral("Paste %1").arg(pastedText(fragment));
    // Cleared references the user has just agreed to are not said again.
    if (!runGroupEdit(name, [&](MissionDocument& d, GroupEdit& e) { return vessik::pasteGroups(d, fragment, after, options, e); },
                      edit, 0, !asked))
        return;
    if (asked || edit.outside.empty() || !edit.cleared.empty()) return;
    // Every outside reference was found: said once, as a note.
    const QStringList lines = linesOf(describeOutside(edit.outside));
    session_.tellLater(QStringLiteral("These references of the pasted flight groups name groups that were "
                                      "not pasted; each was found here:\n") +
                       lines.join(QLatin1Char('\n')));
}

void GroupCommands::moveGroupsBy(int delta) {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    // Each group moves one place, keeping the gaps; nothing moves when none can.
    if (delta < 0 ? groups.front() == 1 && groups.back() == static_cast<int>(groups.size())
                  : groups.front() == session_.document().flightGroupCount() - static_cast<int>(groups.size()) + 1 &&
                        groups.back() == session_.document().flightGroupCount())
        return;
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Move %1 %2").arg(groupsText(groups), delta < 0 ? QStringLiteral("up") : QStringLiteral("down")),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::shiftGroups(d, groups, delta, e); }, edit);
}

void GroupCommands::dropGroups(const std::vector<int>& groups, int before) {
    if (groups.empty() || !session_.document().hasFlightGroup(groups.back())) return;
    // The first group lands where the drop was, counted without the groups
    // that leave from above it.
    const auto above = std::count_if(groups.begin(), groups.end(), [before](int fg) { return fg - 1 < before; });
    const int to = std::clamp(before - static_cast<int>(above) + 1, 1,
                              session_.document().flightGroupCount() - static_cast<int>(groups.size()) + 1);
    const bool together = groups.back() - groups.front() + 1 == static_cast<int>(groups.size());
    if (together && to == groups.front()) return;  // dropped where they are
    // The group on the pages (the one the drag started on) stays there.
    const auto current = std::find(groups.begin(), groups.end(), session_.currentFg());
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Move %1 to position %2").arg(groupsText(groups)).arg(to),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::moveGroups(d, groups, to, e); }, edit,
                 current == groups.end() ? 0 : static_cast<int>(current - groups.begin()));
}

}  // namespace vessik::ui
