#include "frmsecprop.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>

#include "layout.h"
#include "session/missionsession.h"
#include "session/editsession.h"
#include "session/regionsmodel.h"
#include "mission.h"

namespace vessik::ui {

namespace {

constexpr int kRegionCount = static_cast<int>(hdr::kRegionCount);
constexpr int kNameWidth = static_cast<int>(hdr::kRegionNameWidth);

// Region names are stored one byte per character, so a character Latin-1
// cannot hold is refused as it is typed rather than silently turned into "?".
class Latin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c.unicode() > 0xff || c.isNull()) return Invalid;
        return Acceptable;
    }
};

}  // namespace

Tfrmsecprop::Tfrmsecprop(MissionSession& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName("Tfrmsecprop");
    setWindowTitle("Edit sector properties");

    Label1 = new QLabel("Name:", this);
    Label1->setObjectName("Label1");
    EditSectorName = new QLineEdit(this);
    EditSectorName->setObjectName("EditSectorName");
    EditSectorName->setMaxLength(kNameWidth);
    EditSectorName->setValidator(new Latin1Validator(EditSectorName));
    EditSectorName->setMinimumWidth(EditSectorName->fontMetrics().averageCharWidth() * (kNameWidth + 2));
    Label1->setBuddy(EditSectorName);

    lblhint = new QLabel(
        "No region is selected. Select one in the region list of the main window, then press OK.", this);
    lblhint->setObjectName("lblhint");
    lblhint->setWordWrap(true);
    lblhint->setVisible(false);

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");

    auto* form = new QGridLayout(this);
    form->addWidget(Label1, 0, 0);
    form->addWidget(EditSectorName, 0, 1);
    form->addWidget(lblhint, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    form->addLayout(buttons, 2, 0, 1, 2);

    connect(Button1, &QPushButton::clicked, this, &Tfrmsecprop::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::hide);
    connect(&link_.selection(), &Selection::sectorChanged, this, &Tfrmsecprop::sectorSelectionChanged);
}

void Tfrmsecprop::SetRegionName(int slot, const QString& name) {
    if (slot < 0 || slot >= kRegionCount) return;
    const std::string bytes = name.left(kNameWidth).toLatin1().toStdString();
    link_.edits().edit(this, [&](MissionDocument& d) { d.setRegionName(slot, bytes); });
}

void Tfrmsecprop::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    loadSelected();
}

void Tfrmsecprop::sectorSelectionChanged() {
    // The box always holds the name of the region that OK renames.
    if (isVisible()) loadSelected();
}

void Tfrmsecprop::loadSelected() {
    const int slot = link_.selectedSector();
    const QStringList names = RegionsModel::of(link_.edits()).names();
    if (slot >= 0 && slot < names.size()) {
        EditSectorName->setText(names.at(slot));
        showNoRegionHint(false);
    } else {
        // Nothing to rename yet: say so instead of guessing a region.
        EditSectorName->clear();
        showNoRegionHint(true);
    }
    loadedSlot_ = slot;
    EditSectorName->selectAll();
    EditSectorName->setFocus();
}

void Tfrmsecprop::Button1Click() {
    // The region is the one selected at the moment OK is pressed, which may
    // differ from the one selected when the dialog opened.
    const int slot = link_.selectedSector();
    if (slot < 0 || slot >= kRegionCount) {
        showNoRegionHint(true);
        return;
    }
    // A text typed for another region (or none) is never stored here: show
    // the chosen region's name first.
    if (slot != loadedSlot_) {
        loadSelected();
        return;
    }
    showNoRegionHint(false);
    SetRegionName(slot, EditSectorName->text());
    hide();
}

void Tfrmsecprop::showNoRegionHint(bool show) {
    if (lblhint->isVisibleTo(this) == show) return;
    lblhint->setVisible(show);
    adjustSize();
}

}  // namespace vessik::ui
