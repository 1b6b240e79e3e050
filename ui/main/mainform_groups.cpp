// Working on several flight groups at once from the flight group list and
// the Edit menu: duplicate, copy, cut, paste and move. Each is one step of
// the history; the model renumbers every reference so it names the same group.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "controlrules.h"
#include "fglist.h"
#include "groupops.h"
#include "mainform.h"
#include "mission.h"
#include "prompts.h"
#include "qtext.h"
#include "textform.h"

namespace vessik::ui {

namespace {

const QString kFragmentMime = QStringLiteral("application/x-vessik-flight-groups");

QString countText(const std::vector<int>& groups) {
    return groups.size() == 1 ? QStringLiteral("FG %1").arg(groups.front())
                              : QStringLiteral("%1 flight groups").arg(groups.size());
}

}  // namespace

void Tfrmmain::buildGroupActions(QMenu* edit) {
    ListFG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFG->setContextMenuPolicy(Qt::ActionsContextMenu);
    struct Item {
        QAction** action;
        const char* text;
        const char* name;
        QKeySequence key;
        std::function<void()> run;
    };
    const Item items[] = {
        {&actDuplicate_, "&Duplicate", "Duplicate", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { duplicateGroups(); }},
        {&actCopy_, "&Copy", "Copy", QKeySequence::Copy, [this] { copyGroups(); }},
        {&actCut_, "Cu&t", "Cut", QKeySequence::Cut, [this] { cutGroups(); }},
        {&actPaste_, "&Paste", "Paste", QKeySequence::Paste, [this] { pasteGroups(); }},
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
        connect(a, &QAction::triggered, this, i.run);
        *i.action = a;
    }
    connect(ListFG, &FlightGroupList::itemSelectionChanged, this, &Tfrmmain::updateSelectionStatus);
    connect(ListFG, &FlightGroupList::moveRequested, this, &Tfrmmain::dropGroups);
}

std::vector<int> Tfrmmain::selectedGroups() const {
    std::vector<int> groups;
    for (int row : ListFG->selectedRows())
        if (doc_.hasFlightGroup(row + 1)) groups.push_back(row + 1);
    return groups;
}

void Tfrmmain::selectGroups(const std::vector<int>& groups, int current) {
    if (groups.empty()) return;
    // One is shown on the pages; the rest join the selection.
    selectFlightGroup(current > 0 ? current : groups.front());
    std::vector<int> rows;
    for (int fg : groups) rows.push_back(fg - 1);
    ListFG->selectRows(rows);
    updateSelectionStatus();
}

void Tfrmmain::updateSelectionStatus() {
    const int n = static_cast<int>(ListFG->selectedRows().size());
    statusSelection_->setText(n > 1 ? QStringLiteral("%1 selected").arg(n) : QString());
}

QString Tfrmmain::clipboardSource() const {
    // A pasted group's references to groups outside the set keep their
    // meaning only in the mission they were copied from.
    if (!doc_.fileName().empty()) return QString::fromStdString(doc_.fileName());
    return QStringLiteral("untitled:%1:%2")
        .arg(QCoreApplication::applicationPid())
        .arg(reinterpret_cast<quintptr>(this), 0, 16);
}

bool Tfrmmain::runGroupEdit(const QString& name, const std::function<Result(MissionDocument&, GroupEdit&)>& op,
                            GroupEdit& edit, int keepCurrent) {
    Result result = Result::success();
    edits_->edit(this, [&](MissionDocument& d) { result = op(d, edit); }, EditSession::Typing::Step, name);
    if (!result) {
        showCommandError(QString::fromStdString(result.message()));
        return false;
    }
    const bool keep = keepCurrent > 0 && keepCurrent < static_cast<int>(edit.placed.size());
    selectGroups(edit.placed, keep ? edit.placed[static_cast<std::size_t>(keepCurrent)] : 0);
    if (!edit.unfit.empty())
        showCommandError(QStringLiteral("%1 references could not follow their flight group: a reference can name only "
                                 "the first 256 groups. They keep the number they held.")
                      .arg(edit.unfit.size()));
    return true;
}

void Tfrmmain::duplicateGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Duplicate %1").arg(countText(groups)),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::duplicateGroups(d, groups, e); }, edit);
}

void Tfrmmain::copyGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    const std::string text = textform::exportFragment(takeGroups(doc_, groups, clipboardSource().toStdString()));
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(text);
    data->setData(kFragmentMime, bytes);
    data->setText(QString::fromUtf8(bytes));
    QGuiApplication::clipboard()->setMimeData(data);
    statusBar()->showMessage(QStringLiteral("Copied %1").arg(countText(groups)), 3000);
}

void Tfrmmain::cutGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    copyGroups();
    Result result = Result::success();
    edits_->edit(this, [&](MissionDocument& d) { result = vessik::deleteGroups(d, groups); },
                 EditSession::Typing::Step, QStringLiteral("Cut %1").arg(countText(groups)));
    if (!result) showCommandError(QString::fromStdString(result.message()));
    else selectAfterRemoving(groups.front());
}

void Tfrmmain::pasteGroups() {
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
        showCommandError(QStringLiteral("Cannot paste: the clipboard holds %1 MB of text, and the editor pastes at most "
                                        "16 MB (about 1,000 flight groups) at once. Copy fewer flight groups at a "
                                        "time, or use vessik-cli paste.")
                             .arg((bytes.size() + (1 << 20) - 1) >> 20));
        return;
    }
    GroupFragment fragment;
    const Result read = textform::importFragment(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), fragment);
    if (!read) {
        showCommandError(QStringLiteral("Cannot paste: %1").arg(QString::fromStdString(read.message())));
        return;
    }
    const bool sameMission = QString::fromStdString(fragment.source) == clipboardSource();
    const int after = currentFg() > 0 ? currentFg() : doc_.flightGroupCount();
    GroupEdit edit;
    if (!runGroupEdit(QStringLiteral("Paste %1").arg(fragment.count() == 1 ? QStringLiteral("1 flight group")
                                                                           : QStringLiteral("%1 flight groups").arg(fragment.count())),
                      [&](MissionDocument& d, GroupEdit& e) { return vessik::pasteGroups(d, fragment, after, sameMission, e); },
                      edit))
        return;
    if (edit.outside.empty()) return;
    // Said once the paste's own handling is over: the box has its own loop.
    QStringList lines;
    for (const std::string& line : describeOutside(doc_, edit.outside)) lines.append(fromBytes(line));
    QTimer::singleShot(0, this, [this, lines] {
        prompts_->showInformation(this, applicationTitle(),
                                  QStringLiteral("These references of the pasted flight groups name groups that were "
                                                 "not pasted, by the number they held in the mission they came "
                                                 "from:\n") +
                                      lines.join(QLatin1Char('\n')));
    });
}

void Tfrmmain::moveGroupsBy(int delta) {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    const int to = groups.front() + delta;
    if (to < 1 || to + static_cast<int>(groups.size()) - 1 > doc_.flightGroupCount()) return;
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Move %1 %2").arg(countText(groups), delta < 0 ? QStringLiteral("up") : QStringLiteral("down")),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::moveGroups(d, groups, to, e); }, edit);
}

void Tfrmmain::dropGroups(const std::vector<int>& groups, int before) {
    if (groups.empty() || !doc_.hasFlightGroup(groups.back())) return;
    // The first group lands where the drop was, counted without the groups
    // that leave from above it.
    const auto above = std::count_if(groups.begin(), groups.end(), [before](int fg) { return fg - 1 < before; });
    const int to = before - static_cast<int>(above) + 1;
    const bool together = groups.back() - groups.front() + 1 == static_cast<int>(groups.size());
    if (together && to == groups.front()) return;  // dropped where they are
    // The group on the pages (the one the drag started on) stays there.
    const auto current = std::find(groups.begin(), groups.end(), currentFg());
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Move %1 to position %2").arg(countText(groups)).arg(to),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::moveGroups(d, groups, to, e); }, edit,
                 current == groups.end() ? 0 : static_cast<int>(current - groups.begin()));
}

}  // namespace vessik::ui
