/*
 * Declares a dialog that keeps no copy of the setting: the document holds it, showStored reads it
 * and ComboMSClick writes it.
 */
#pragma once

#include <QDialog>

#include "change.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vessik::ui {

class MissionSession;

// Chooses where the player starts the mission.
class TfrmMission : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMission(MissionSession& link, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ComboMSClick(int index);
    void showStored();
    void documentChanged(const vessik::ChangeSummary& what, const QObject* origin);

    // Held by reference, so the session must outlive the dialog.
    MissionSession& link_;
    QLabel* Label1;
    QComboBox* ComboMS;
    QLabel* lblinfo;
    QPushButton* Button1;
};

}  // namespace vessik::ui
