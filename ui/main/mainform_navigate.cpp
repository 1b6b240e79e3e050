// Taking the user to a problem's field, and the Issues window's place in the
// main window (its menu entry, the status bar's counts).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeView>
#include <algorithm>

#include "controlrules.h"
#include "dialogs/frmorderco.h"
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

// The control that shows a problem's field; empty when none does.
QString controlOf(const Problem& p) {
    // A problem of an order's points as a whole: their grid.
    if (p.place == Place::OrderPoints && p.item == 0) return QStringLiteral("SGOrderCO");
    const fields::Field* f = p.fg > 0 ? fields::fieldAt(Block::FlightGroup, p.recordOffset)
                                      : fields::fieldByPath(Block::FlightGroup, p.field);
    return f ? QString::fromStdString(f->control()) : QString();
}

void focusIn(QWidget* window, const QString& control) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* w = control.isEmpty() ? nullptr : window->findChild<QWidget*>(control);
    if (w && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
}

}  // namespace

bool Tfrmmain::showField(const Problem& p) {
    // A problem of the mission as a whole is shown on the group on the tabs,
    // or the first one.
    const int fg = p.fg > 0 ? p.fg : (currentFg_ > 0 ? currentFg_ : 1);
    if (!selectFlightGroup(fg)) return false;
    showPage(tabOf(p.place));
    if (p.place == Place::Orders || p.place == Place::OrderPoints) {
        if (p.region >= 1 && p.order >= 1) orders_->showOrderAt(p.region, p.order);
    } else if (p.place == Place::Goals && p.item >= 1) {
        goals_->showGoalAt(p.item);
    }
    if (p.place == Place::OrderPoints) {
        // The points are edited in the order co-ordinates dialog, which
        // follows the order now shown on the Orders tab.
        frmOrderCO_->show();
        frmOrderCO_->raise();
        focusIn(frmOrderCO_, controlOf(p));
    } else {
        focusIn(this, controlOf(p));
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
        references_->addActions({actUndo_, actRedo_});
        references_->followGroup(currentFg_);
        connect(this, &Tfrmmain::currentFgChanged, references_, &ReferencesWindow::followGroup);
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

void Tfrmmain::buildIssues() {
    issues_ = new IssuesWindow(*edits_, this);
    addDockWidget(Qt::BottomDockWidgetArea, issues_);
    issues_->hide();
    issues_->installEventFilter(this);
    // Undo and redo work from the list also while the window floats on its own.
    issues_->addActions({actUndo_, actRedo_});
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
        statusField(QStringLiteral("StatusProblems"))->setText(text);
    };
    connect(&issues_->issues(), &IssuesModel::countsChanged, this, showCounts);
    showCounts(issues_->issues().counts());
}

void Tfrmmain::problemsAfterSave() {
    // Saving is never refused; the errors that went into the file are said.
    issues_->issues().flush();
    const int errors = issues_->issues().counts().errors;
    if (errors > 0)
        statusField(QStringLiteral("StatusProblems"))
            ->setText(QStringLiteral("Saved with %1 error%2").arg(errors).arg(errors == 1 ? "" : "s"));
}

}  // namespace vessik::ui
