/*
 * Asks for two regions and adds a linked pair of hyper buoys to the mission as a single edit. Both
 * lists use the regions model of the edit session, so the row chosen is itself the region index
 * handed to addHyperBuoyPair. Each showing starts without a choice, "Add" wakes once both lists
 * have one, and a successful click hides the dialog again.
 */
#include "frmhpwizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "layout.h"
#include "session/missionsession.h"
#include "session/editsession.h"
#include "session/regionsmodel.h"
#include "common/widgets.h"
#include "mission.h"
#include "groupops.h"

namespace vessik::ui {

namespace {

// Longest name, in bytes, that a flight group record holds; the region's name is cut to it before
// it is passed on.
constexpr int kNameWidth = static_cast<int>(fgrec::Name.width);

}  // namespace

Tfrmhpwizard::Tfrmhpwizard(MissionSession& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName("Tfrmhpwizard");
    setWindowTitle("Hyper point wizard");
    setWindowFlags(Qt::Tool);

    Label1 = new QLabel("From sector:", this);
    Label1->setObjectName("Label1");
    ComboBox1 = new ContentsLengthBox(this);
    ComboBox1->setObjectName("ComboBox1");
    Label1->setBuddy(ComboBox1);
    Label2 = new QLabel("To sector:", this);
    Label2->setObjectName("Label2");
    ComboBox2 = new ContentsLengthBox(this);
    ComboBox2->setObjectName("ComboBox2");
    Label2->setBuddy(ComboBox2);
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        // The mission's regions, renamed in the lists as they are renamed.
        box->setModel(&RegionsModel::of(link_.edits()));
        // As wide as half a region's name; sized so without Qt's policy,
        // which would build both popups now.
        box->setMinimumContentsLength(static_cast<int>(hdr::kRegionNameWidth) / 2);
    }
    Button1 = new QPushButton("Add", this);
    Button1->setObjectName("Button1");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(Button1, 2, 1, Qt::AlignRight);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &Tfrmhpwizard::updateAddEnabled);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &Tfrmhpwizard::updateAddEnabled);
    connect(Button1, &QPushButton::clicked, this, &Tfrmhpwizard::Button1Click);
    // The boxes got their models before the signals were connected, so the button's first state
    // has to be set by hand.
    updateAddEnabled();
}

void Tfrmhpwizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    for (QComboBox* box : {ComboBox1, ComboBox2}) box->setCurrentIndex(-1);
    // Setting -1 on a box that already has no choice emits no signal, so the button is brought up
    // to date explicitly.
    updateAddEnabled();
}

// A pair always links two real regions, so "Add" waits for both choices.
void Tfrmhpwizard::updateAddEnabled() {
    Button1->setEnabled(ComboBox1->currentIndex() >= 0 && ComboBox2->currentIndex() >= 0);
}

void Tfrmhpwizard::Button1Click() {
    const int from = ComboBox1->currentIndex();
    const int to = ComboBox2->currentIndex();
    if (from < 0 || to < 0) return;
    // Latin-1 gives one byte for each QChar, so cutting by characters first also keeps the name
    // within the field's width in bytes.
    const std::string name = ComboBox2->currentText().left(kNameWidth).toLatin1().toStdString();

    const MissionDocument& doc = link_.document();
    // Both buoys or neither.
    if (doc.flightGroupCount() > MissionDocument::kMaxFlightGroups - 2) {
        link_.showError(QString("A mission holds at most %1 flight groups; the pair of hyper buoys needs two more.")
                            .arg(MissionDocument::kMaxFlightGroups));
        // With a limit of N groups, N - 2 still passes and N - 1 is refused. The dialog stays open
        // with its choices, as hiding is reached only after the pair was added.
        return;
    }
    // Both buoys are one step of the history.
    link_.edits().edit(
        this, [&](MissionDocument& d) { addHyperBuoyPair(d, from, to, name); }, EditSession::Typing::Step,
        QStringLiteral("Hyper point wizard"));
    hide();
}

}  // namespace vessik::ui
