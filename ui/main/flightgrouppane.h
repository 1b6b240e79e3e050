// The pane beside the flight group editor: the add, delete and hyper point
// wizard buttons, the filter with its note, and the flight group list.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vessik::ui {

class FlightGroupList;

class FlightGroupPane : public QWidget {
    Q_OBJECT
public:
    explicit FlightGroupPane(QWidget* parent = nullptr);

    FlightGroupList* list() const { return list_; }
    QLineEdit* filter() const { return filter_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* deleteButton() const { return delete_; }
    QToolButton* wizardButton() const { return wizard_; }

private:
    FlightGroupList* list_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QToolButton *add_ = nullptr, *delete_ = nullptr, *wizard_ = nullptr;
};

}  // namespace vessik::ui
