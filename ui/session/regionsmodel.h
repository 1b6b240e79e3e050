// The mission's four region names as rows, region 1 first: the one model
// behind every list of regions (the dialogs', the map's, the main window's).
// It reads the names from the document as they are painted, and tells its
// views when a change renames a region (a change that feeds region names,
// or a new document), so no list keeps a copy of its own to refill.
#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace vessik {
class MissionDocument;
struct ChangeSummary;
}  // namespace vessik

namespace vessik::ui {

class EditSession;

class RegionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RegionsModel(EditSession& edits, QObject* parent = nullptr);
    // The one model of the session's document, made on first use and owned
    // by the session: every list of regions shares it.
    static RegionsModel& of(EditSession& edits);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The name (display, edit and tool tip roles), as the file holds it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Region row 0..3; "" outside.
    QString name(int row) const;
    QStringList names() const;

private:
    void changed(const ChangeSummary& what);
    // Tells the views of the rows whose names are no longer those they were told.
    void compare();

    const MissionDocument& doc_;
    std::vector<std::string> shown_;  // the names as the views were last told
};

}  // namespace vessik::ui
