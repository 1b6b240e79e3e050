#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace vessik::ui {

class MissionSession;

// Adds the pair of hyper buoys that links a "From" region to a "To" region.
class Tfrmhpwizard : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhpwizard(MissionSession& link, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void updateAddEnabled();

    MissionSession& link_;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QComboBox* ComboBox2;
    QPushButton* Button1;
};

}  // namespace vessik::ui
