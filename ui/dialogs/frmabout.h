#pragma once

#include <QDialog>

namespace vessik::ui {

// The product's credits and its terms of use.
class Tfrmabout : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmabout(QWidget* parent = nullptr);
};

}  // namespace vessik::ui
