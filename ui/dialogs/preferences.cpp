/*
 * Builds a dialog of two check boxes and a seconds box whose change signals write straight to the
 * settings functions, so there is no OK step and closing has nothing to store or undo. Each time
 * the dialog is shown it reads the three values back into its controls with their signals blocked.
 */
#include "preferences.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "session/settings.h"

namespace vessik::ui {

PreferencesWindow::PreferencesWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PreferencesWindow"));
    setWindowTitle(QStringLiteral("Preferences"));
    backups_ = new QCheckBox(QStringLiteral("&Keep the previous version as NAME.tie.bak when saving over a file"));
    backups_->setObjectName(QStringLiteral("chkBackups"));
    renameCopies_ = new QCheckBox(QStringLiteral("&Number copies on: a duplicated or pasted \"Beta 1\" becomes \"Beta 2\""));
    renameCopies_->setObjectName(QStringLiteral("chkRenameCopies"));
    renameCopies_->setToolTip(QStringLiteral("The last number of the name is raised to the next one no flight group "
                                             "of the mission has; a name that ends in no number is kept."));
    autosave_ = new QSpinBox;
    autosave_->setObjectName(QStringLiteral("spnAutosave"));
    autosave_->setRange(1, 3600);
    autosave_->setSuffix(QStringLiteral(" s"));
    autosave_->setToolTip(QStringLiteral("Unsaved work is copied to a recovery file at most this long after a change, "
                                         "and after every 50 changes."));
    // The controls are created without a parent; they become children of the dialog once this form
    // sits inside the layout installed on it.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(backups_);
    auto* autosaveLabel = new QLabel(QStringLiteral("&Recovery copy of unsaved work after:"));
    autosaveLabel->setBuddy(autosave_);
    form->addRow(autosaveLabel, autosave_);
    form->addRow(renameCopies_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addStretch(1);
    v->addWidget(buttons);

    connect(backups_, &QCheckBox::toggled, this, [](bool on) { settings::setBackups(on); });
    connect(renameCopies_, &QCheckBox::toggled, this, [](bool on) { settings::setRenameCopies(on); });
    // A spin box reports each keystroke by default, so typing 120 stores 1, then 12, then 120.
    connect(autosave_, &QSpinBox::valueChanged, this, [](int s) { settings::setAutosaveSeconds(s); });
}

void PreferencesWindow::showEvent(QShowEvent* event) {
    // Shown as they stand now: another window may have changed them.
    const QSignalBlocker b1(backups_), b2(autosave_), b3(renameCopies_);
    backups_->setChecked(settings::backups());
    renameCopies_->setChecked(settings::renameCopies());
    // The box clamps to 1..3600. A stored value outside that range would show as the nearest
    // limit, and the blockers, held until the function returns, keep that from being written back.
    autosave_->setValue(settings::autosaveSeconds());
    QDialog::showEvent(event);
}

}  // namespace vessik::ui
