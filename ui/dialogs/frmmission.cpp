/*
 * Lets the user pick the player's start location and stores the pick in the mission header at
 * once, with no OK or Cancel step. The list position is the stored value itself, so ComboMSClick
 * writes the index and showStored selects by it. While hidden the dialog ignores changes and
 * resets, because showEvent reads the document afresh.
 */
#include "frmmission.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "session/missionsession.h"
#include "session/editsession.h"
#include "mission.h"
#include "vocab.h"

namespace vessik::ui {

TfrmMission::TfrmMission(MissionSession& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName("TfrmMission");
    setWindowTitle("Edit mission preferences");

    Label1 = new QLabel("The player starts in:", this);
    Label1->setObjectName("Label1");
    ComboMS = new QComboBox(this);
    ComboMS->setObjectName("ComboMS");
    // The order of these labels is part of the data: inserting or sorting entries would change
    // which value a pick stores.
    for (const std::string& label : vocab::startLocationLabels()) ComboMS->addItem(QString::fromLatin1(label));
    Label1->setBuddy(ComboMS);
    lblinfo = new QLabel(this);
    lblinfo->setObjectName("lblinfo");
    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboMS, 0, 1);
    grid->addWidget(lblinfo, 1, 0, 1, 2);
    grid->addWidget(Button1, 2, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // activated: the user's picks only, never a selection made by the show handler.
    connect(ComboMS, &QComboBox::activated, this, &TfrmMission::ComboMSClick);
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    connect(&link_.edits(), &EditSession::changed, this, &TfrmMission::documentChanged);
    connect(&link_.edits(), &EditSession::documentReset, this, [this] {
        if (isVisible()) showStored();
    });
}

void TfrmMission::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    showStored();
}

void TfrmMission::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    lblinfo->clear();
}

void TfrmMission::ComboMSClick(int index) {
    if (index < 0) return;
    // Passing this as the origin lets documentChanged recognise the dialog's own edit and leave
    // the list alone.
    link_.edits().edit(this, [&](MissionDocument& d) { d.setPlayerStartLocation(static_cast<std::uint8_t>(index)); });
    lblinfo->clear();
}

void TfrmMission::documentChanged(const ChangeSummary& what, const QObject* origin) {
    // An undo, or a new mission, shows here at once.
    if (origin == this || !isVisible() || !what.headerRest) return;
    showStored();
}

void TfrmMission::showStored() {
    const int value = link_.document().playerStartLocation();
    // A value beyond the list shows no entry and stays stored until a pick.
    const QSignalBlocker quiet(ComboMS);
    // With n labels, values 0 to n - 1 select their row, while n and above give -1, which leaves
    // the box blank without touching the document.
    ComboMS->setCurrentIndex(value < ComboMS->count() ? value : -1);
}

}  // namespace vessik::ui
