#include "frminfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

namespace vessik::ui {

Tfrminfo::Tfrminfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tfrminfo"));
    // A warning while typing must not take the keyboard from the box typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    lblinfo_ = new QLabel(this);
    lblinfo_->setObjectName(QStringLiteral("lblinfo"));
    lblinfo_->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lblinfo_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    lblinfo_->setMinimumWidth(lblinfo_->fontMetrics().horizontalAdvance(QStringLiteral("Maximum number of ships in FG is 255")) + 24);

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(2000);
    Timer1_->setTimerType(Qt::PreciseTimer);
    connect(Timer1_, &QTimer::timeout, this, &Tfrminfo::Timer1Timer);
}

void Tfrminfo::showMessage(const QString& caption, const QString& text) {
    show();
    lblinfo_->setText(text);
    setWindowTitle(caption);
}

void Tfrminfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a window that was hidden starts a new period.
    if (!event->spontaneous()) Timer1_->start();
}

void Tfrminfo::Timer1Timer() {
    Timer1_->stop();
    hide();
}

}  // namespace vessik::ui
