/*
 * Lays out the pane beside the flight group editor from top to bottom: a row of buttons, the
 * filter row, a note, the column headings and the list. The constructor does all the work and
 * stores the widgets that the accessors in the header hand out. Clicks and typed filter text get
 * no handler here; whoever holds the pane connects them through those accessors. The one
 * connection made here runs from the list to the note.
 */
#include "flightgrouppane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/fglist.h"
#include "common/glyphs.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::label;
using make::named;

FlightGroupPane::FlightGroupPane(QWidget* parent) : QWidget(parent) {
    auto* left = new QVBoxLayout(this);
    left->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    add_ = named(new QToolButton, QStringLiteral("SpeedButton6"));
    add_->setIcon(glyphs::addFlightGroup());
    add_->setToolTip(QStringLiteral("Add flightgroup (Insert)"));
    delete_ = named(new QToolButton, QStringLiteral("SpeedButton7"));
    delete_->setIcon(glyphs::deleteFlightGroup());
    delete_->setToolTip(QStringLiteral("Delete flightgroup (Delete)"));
    wizard_ = named(new QToolButton, QStringLiteral("SpeedButton5"));
    wizard_->setIcon(glyphs::hyperWizard());
    wizard_->setToolTip(QStringLiteral("Hyper point wizard"));
    for (QToolButton* b : {add_, delete_, wizard_}) {
        b->setIconSize(QSize(18, 18));
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // The buttons were created without a parent. Joining the pane's own layout makes them children
    // of the pane, which then deletes them.
    left->addLayout(buttons);
    // In a mission of hundreds of groups the user finds one by typing.
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = label(QStringLiteral("Filte&r:"));
    filter_ = named(new FilterBox, QStringLiteral("FilterFG"));
    filter_->setPlaceholderText(QStringLiteral("number, craft or name"));
    filter_->setClearButtonEnabled(true);
    filter_->setToolTip(QStringLiteral("Shows only the flight groups whose number, craft or name hold every word typed"));
    // The buddy turns the & in "Filte&r:" into a shortcut: Alt+R moves the focus into the filter
    // box.
    filterLabel->setBuddy(filter_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_, 1);
    left->addLayout(filterRow);
    // A group shown for its number alone would look like a wrong match:
    // the filter says so.
    auto* filterNote = label(QString(), QStringLiteral("FilterNote"));
    filterNote->setWordWrap(true);
    // Hidden until the list reports a match by number; a hidden label takes no room in the layout.
    filterNote->hide();
    left->addWidget(filterNote);
    auto* headings = new QHBoxLayout;
    headings->addWidget(label(QStringLiteral("#")));
    headings->addWidget(label(QStringLiteral("Type")));
    headings->addWidget(label(QStringLiteral("Name")), 1);
    left->addLayout(headings);
    list_ = named(new FlightGroupList, QStringLiteral("ListFG"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for one sample row plus the gutter with the numbers, both measured in the list's own
    // font.
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QStringLiteral("(12) Imperial Star Dest II Unnamed")) +
                           list_->numbers()->gutterWidth(list_->fontMetrics()));
    left->addWidget(list_, 1);
    // Groups 3 and 12 give "Matched by number: FG 3, FG 12"; an empty list hides the note. The
    // label is also the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion.
    connect(list_, &FlightGroupList::matchedByNumberChanged, filterNote, [filterNote](const QList<int>& groups) {
        QStringList names;
        for (int fg : groups) names.append(QStringLiteral("FG %1").arg(fg));
        filterNote->setText(QStringLiteral("Matched by number: %1").arg(names.join(QStringLiteral(", "))));
        filterNote->setVisible(!groups.isEmpty());
    });
}

}  // namespace vessik::ui
