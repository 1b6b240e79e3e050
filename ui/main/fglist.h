// The flight group list: a list box that adds and deletes with Insert and
// Delete, jumps by the groups' names as the user types, and hides the rows
// a filter does not match.
#pragma once

#include <QElapsedTimer>
#include <QListWidget>
#include <functional>

namespace vessik::ui {

class FlightGroupList : public QListWidget {
    Q_OBJECT
public:
    explicit FlightGroupList(QWidget* parent = nullptr);

    // What typing and the filter look at, by row: the group's name, and the
    // text the filter matches (number, craft and name).
    void setNameOf(std::function<QString(int row)> nameOf) { nameOf_ = std::move(nameOf); }
    void setFilterTextOf(std::function<QString(int row)> textOf) { filterTextOf_ = std::move(textOf); }

    // Hides the rows that do not hold every word of filter; keepRow stays
    // shown, so the group on the pages never vanishes from under the user.
    void applyFilter(const QString& filter, int keepRow);
    // The same filter again, for rows whose texts changed (-1: every row).
    void refilter(int row, int keepRow);

    void keyboardSearch(const QString& search) override;

signals:
    void addRequested();
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool matches(int row) const;

    std::function<QString(int)> nameOf_;
    std::function<QString(int)> filterTextOf_;
    QStringList words_;
    bool anyHidden_ = false;
    QString typed_;
    QElapsedTimer typedAt_;
};

}  // namespace vessik::ui
