#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vessik::ui {

class MissionSession;

// Renames one of the mission's four regions: the one selected in the main
// window's region list when OK is pressed.
class Tfrmsecprop : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsecprop(MissionSession& link, QWidget* parent = nullptr);

    // Stores name (at most 36 single-byte characters) as region slot 0..3 and
    // refreshes every region list; another slot stores nothing but still refreshes.
    void SetRegionName(int slot, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The region chosen changed (the selection's).
    void sectorSelectionChanged();
    void Button1Click();
    void showNoRegionHint(bool show);
    void loadSelected();
    int loadedSlot_ = -1;

    MissionSession& link_;
    QLabel* Label1;
    QLineEdit* EditSectorName;
    QLabel* lblhint;
    QPushButton* Button1;
    QPushButton* Button2;
};

}  // namespace vessik::ui
