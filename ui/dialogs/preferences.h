// The preferences window: how saving keeps work safe. Every change is kept
// at once (QSettings); the window only shows and changes the settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace vessik::ui {

class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* backups_;
    QCheckBox* renameCopies_;
    QSpinBox* autosave_;
};

}  // namespace vessik::ui
