#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace vessik::ui {

// A caption and one line of text that hide themselves two seconds after the
// window appeared. Showing it again while it is up changes the texts only.
class Tfrminfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrminfo(QWidget* parent = nullptr);
    void showMessage(const QString& caption, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();

    QLabel* lblinfo_ = nullptr;
    QTimer* Timer1_ = nullptr;
};

}  // namespace vessik::ui
