// Taking the user to a problem's field, and the Issues window's place in the
// main window (its menu entry, the status bar's counts).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <algorithm>

#include "controlrules.h"
#include "dialogs/frmorderco.h"
#include "dialogs/flowwindow.h"
#include "dialogs/issueswindow.h"
#include "dialogs/referenceswindow.h"
#include "goalspage.h"
#include "mainform.h"
#include "orderspage.h"

namespace vessik::ui {

namespace {

int tabOf(Place place) {
    switch (place) {
    case Place::Mission:
    case Place::General: return 0;
    case Place::Selections: return 1;
    case Place::Goals: return 2;
    case Place::Orders:
    case Place::OrderPoints: return 3;
    case Place::Arrival: return 4;
    case Place::Departure: return 5;
    case Place::Coordinates: return 6;
    }
    return 0;
}

// The field a problem is about; null for a problem of no single field.
const fields::Field* fieldOf(const Problem& p) {
    return p.fg > 0 ? fields::fieldAt(Block::FlightGroup, p.recordOffset)
                    : fields::fieldByPath(Block::FlightGroup, p.field);
}

void activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

}  // namespace

bool Tfrmmain::showField(const Problem& p) {
    // A problem of the mission as a whole is shown on the group on the tabs,
    // or the first one.
    const int fg = p.fg > 0 ? p.fg : (currentFg() > 0 ? currentFg() : 1);
    if (!selectFlightGroup(fg)) return false;
    const int tab = tabOf(p.place);
    showPage(tab);
    const fields::Field* f = fieldOf(p);
    // The page chooses the field's order or goal itself; the dialog of an
    // order's points shows the order chosen on the Orders page.
    if (!f || p.place == Place::OrderPoints) {
        if ((p.place == Place::Orders || p.place == Place::OrderPoints) && p.region >= 1 && p.order >= 1)
            orders_->showOrderAt(p.region, p.order);
        else if (p.place == Place::Goals && p.item >= 1)
            goals_->showGoalAt(p.item);
    }
    if (p.place == Place::OrderPoints) {
        // The points are edited in the order co-ordinates dialog, which
        // follows the order now chosen; a problem of the points as a whole
        // goes to their grid.
        frmOrderCO_->show();
        frmOrderCO_->raise();
        if (!keepActiveWindow_) activate(frmOrderCO_);
        frmOrderCO_->showField(p.item == 0 ? nullptr : f);
    } else {
        if (!keepActiveWindow_) activate(this);
        if (f) pages_[static_cast<std::size_t>(tab)]->showField(*f);
    }
    return true;
}

bool Tfrmmain::showRecordField(int fg, std::size_t offset) {
    const fields::Field* f = fields::fieldAt(Block::FlightGroup, offset);
    if (!f) return false;
    Problem at;
    at.fg = fg;
    at.place = f->place;
    at.region = f->region;
    at.order = f->order;
    at.item = f->item;
    at.field = f->key().c_str();
    at.recordOffset = f->offset;
    return showField(at);
}

void Tfrmmain::setReferencesShown(bool on) {
    if (!on) {
        if (references_) references_->hide();
        return;
    }
    if (!references_) {
        // Made when first asked for: a mission edited without it pays nothing.
        references_ = new ReferencesWindow(*edits_, this);
        addDockWidget(Qt::BottomDockWidgetArea, references_, Qt::Horizontal);
        shareShortcuts(references_);
        references_->followGroup(currentFg());
        connect(selection_, &Selection::fgChanged, references_, &ReferencesWindow::followGroup);
        connect(this, &Tfrmmain::flightGroupChosen, references_, &ReferencesWindow::followGroup);
        connect(references_, &ReferencesWindow::referenceActivated, this,
                [this](const RefSlot& slot) { showRecordField(slot.fromFg, slot.offset); });
        connect(references_, &ReferencesWindow::shownChanged, this, [this](bool shown) {
            const QSignalBlocker quiet(actReferences_);
            actReferences_->setChecked(shown);
        });
        references_->showList();
        if (!references_->isFloating())
            resizeDocks({references_}, {std::min(references_->sizeHint().height(), height() / 4)}, Qt::Vertical);
        return;
    }
    references_->showList();
}

void Tfrmmain::setFlowShown(bool on) {
    if (flow_) return on ? flow_->showList() : flow_->hide();
    if (!on) return;
    flow_ = new FlowWindow(*edits_, this);
    addDockWidget(Qt::BottomDockWidgetArea, flow_, Qt::Horizontal);
    flow_->addActions({actUndo_, actRedo_});
    flow_->followGroup(currentFg());
    connect(selection_, &Selection::fgChanged, flow_, &FlowWindow::followGroup);
    connect(flow_, &FlowWindow::groupActivated, this, [this](int fg) { selectFlightGroup(fg); });
    connect(flow_, &FlowWindow::fieldActivated, this, [this](int fg, std::size_t offset) { showRecordField(fg, offset); });
    connect(flow_, &FlowWindow::shownChanged, this, [this](bool shown) {
        const QSignalBlocker quiet(actFlow_);
        actFlow_->setChecked(shown);
    });
    flow_->showList();
}

void Tfrmmain::buildIssues() {
    issues_ = new IssuesWindow(*edits_, this);
    addDockWidget(Qt::BottomDockWidgetArea, issues_);
    issues_->hide();
    issues_->installEventFilter(this);
    // The File and Edit keys work from the list also while the window floats on its own.
    shareShortcuts(issues_);
    connect(actIssues_, &QAction::toggled, this, &Tfrmmain::setIssuesShown);
    connect(issues_, &IssuesWindow::problemActivated, this, [this](const Problem& p) { showField(p); });
    auto showCounts = [this](ProblemCounts c) {
        QString text = QStringLiteral("No problems");
        if (c.errors || c.warnings)
            text = QStringLiteral("%1 error%2, %3 warning%4")
                       .arg(c.errors)
                       .arg(c.errors == 1 ? "" : "s")
                       .arg(c.warnings)
                       .arg(c.warnings == 1 ? "" : "s");
        statusProblems_->setText(text);
    };
    connect(&issues_->issues(), &IssuesModel::countsChanged, this, showCounts);
    // A large mission is checked in slices after it opened: said until done.
    connect(&issues_->issues(), &IssuesModel::checkingChanged, this, [this](bool checking) {
        if (checking) statusProblems_->setText(QStringLiteral("Checking the mission..."));
    });
    showCounts(issues_->issues().counts());
}

void Tfrmmain::problemsAfterSave() {
    // Saving is never refused; the errors that went into the file are said.
    issues_->issues().flush();
    const int errors = issues_->issues().counts().errors;
    if (errors > 0)
        statusProblems_->setText(QStringLiteral("Saved with %1 error%2").arg(errors).arg(errors == 1 ? "" : "s"));
}

}  // namespace vessik::ui
