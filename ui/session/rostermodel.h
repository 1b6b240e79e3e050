// The mission's flight groups as rows for the lists that name a group (the
// motherships, trigger and order targets of the class "Flight group"): row r
// is flight group r + 1, "12: Alpha 3". One model is shared by every such
// list and follows the edit layer row by row, so a group put in, taken out
// or renamed costs its rows, not a refill of 32,767 rows in each list.
#pragma once

#include <QAbstractListModel>

namespace vessik {
class MissionDocument;
struct ChangeSummary;
}  // namespace vessik

namespace vessik::ui {

class EditSession;

class RosterModel : public QAbstractListModel {
    Q_OBJECT
public:
    RosterModel(EditSession& edits, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row a search typed into a list of these rows finds, or -1: a
    // number finds that flight group; words find the first group from row
    // `from` on (wrapping round) whose craft and name start with them, else
    // the first that holds them anywhere, letters of either case alike.
    int find(const QString& typed, int from) const;

private:
    void changed(const ChangeSummary& what);
    void reset();

    const MissionDocument& doc_;
    int rows_ = 0;  // as the views were told, so it changes between begin and end
};

}  // namespace vessik::ui
