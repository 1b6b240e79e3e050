#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace vessik::ui {

class EditorLink;

// Shows the mission's two briefing string tables side by side; changes nothing.
class Tfrmbriefing : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbriefing(EditorLink& link, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    EditorLink& link_;
    QPushButton* Button1;
    QLabel* Label1;
    QListWidget* ListBox1;
    QLabel* Label2;
    QListWidget* ListBox2;
};

}  // namespace vessik::ui
