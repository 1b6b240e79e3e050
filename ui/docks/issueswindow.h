// The Issues window: the mission check's problems as a live list that follows
// every change, with the counts for the status bar. A double-click asks the
// main window to take the user to the field.
#pragma once

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

#include "change.h"
#include "check.h"
#include "groupops.h"

class QCheckBox;
class QLineEdit;
class QTimer;
class QTableView;

namespace vessik::ui {

class EditSession;

// The problems of the mission, kept per flight group so that a change
// rechecks only the groups it touched (and the checks across groups, which
// read a few bytes of every record). Rows are in the order checkMission gives.
class IssuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnSeverity, ColumnWhere, ColumnMessage, ColumnCount };
    static constexpr int SeverityRole = Qt::UserRole + 1;

    IssuesModel(EditSession& edits, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The problem of a row, numbered as its group is now.
    Problem problem(int row) const;
    ProblemCounts counts() const {
        return {counts_.errors, counts_.warnings + static_cast<int>(shownCleared_.size())};
    }
    // Runs a recheck that is still waiting, so the list is current now.
    void flush();
    // A whole mission of more than this many groups is checked in slices of
    // as many groups, one per pass of the event loop, so opening a large
    // mission does not stop the window.
    static constexpr int kSliceGroups = 2048;
    // Whether a check of the whole mission is under way (its rows are not
    // listed until it is done).
    bool checking() const { return full_.has_value(); }
    // References an operation set to "no group": a file cannot tell a cleared
    // slot from one never used, so they are listed (warnings, after the
    // check's rows) until another mission is opened. by: the operation.
    void addCleared(const std::vector<ClearedReference>& refs, const QString& by);

signals:
    void countsChanged(vessik::ProblemCounts counts);
    // A check of the whole mission in slices started (true) or finished.
    void checkingChanged(bool checking);

private:
    void changed(const ChangeSummary& what);
    void pruneCleared();
    // Follows groups put in or taken out, keeping every other group's rows.
    void renumber(const ChangeSummary& what);
    void recheckAll();
    // One slice of the whole check (all that is left when unbounded), and
    // the end of it: the checks across groups and the rows.
    // (Re)starts the whole check in slices from group 1.
    void startFullCheck();
    void checkSlice(bool unbounded = false);
    void finishFullCheck();
    // Lists own (each group's own problems, index fg) with the checks across groups.
    void install(std::vector<std::vector<Finding>> own);
    void recheckPending();
    // Replaces the rows of block fg (0: the mission) by own + across.
    void replaceBlock(int fg, std::vector<Finding> own, std::vector<Finding> across);
    // The problem of a row as kept (its group number may be an old one), and its group.
    const Finding& kept(int row, int& fg) const;
    int blockStart(int fg) const;
    int checkRows() const { return starts_.empty() ? 0 : starts_.back(); }
    int blockSize(int fg) const;
    void updateCounts();
    void addCounts(const std::vector<Finding>& problems, int sign);

    EditSession& edits_;
    // Per flight group (index fg, 0 for the mission): its own checks and the
    // checks across groups that name it, as found: the texts are written
    // only for the rows shown.
    std::vector<std::vector<Finding>> own_, across_;
    AcrossGroupsCheck acrossCheck_;
    // First row of each block; starts_[n] is the row count.
    std::vector<int> starts_;
    std::vector<std::string> regionNames_;
    std::vector<int> pending_;
    std::vector<int> flowMoved_;  // groups the session's flow moved since the last recheck, numbered as now
    bool pendingAll_ = false;
    bool pendingAcross_ = false;  // a change fed the checks across groups
    QTimer* debounce_;
    ProblemCounts counts_;
    // The whole check under way: each group's own problems so far, the next
    // group to check, and groups edited meanwhile that were checked already.
    struct FullCheck {
        std::vector<std::vector<Finding>> own;
        int next = 1;
        std::vector<int> again;
        bool flowDone = false;  // the mission's flow worked out, in a slice of its own
    };
    std::optional<FullCheck> full_;
    QTimer* slice_;
    struct Cleared {
        std::uint64_t holderId = 0;
        Finding problem;
    };
    std::vector<Cleared> cleared_;
    std::vector<std::size_t> shownCleared_;  // those whose slot still names no group
};

// The filter box and the "Show warnings" toggle.
class IssuesFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setShowWarnings(bool on);
    // Whether any row can be left out.
    bool filtering() const;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    bool showWarnings_ = true;
};

class IssuesWindow : public QDockWidget {
    Q_OBJECT
public:
    IssuesWindow(EditSession& edits, QWidget* parent = nullptr);

    IssuesModel& issues() { return *model_; }
    // The list and its filter are made when the window is first shown or
    // asked for (or by buildBody, in an idle moment): the model, and with it
    // the counts, exist from the start.
    QTableView* view() {
        buildBody();
        return view_;
    }
    bool bodyBuilt() const { return view_ != nullptr; }
    // Makes the list and its filter; false when they were made already.
    bool buildBody();
    // Shows the window and puts the keyboard on the list.
    void showList();
    void setVisible(bool visible) override;

signals:
    // The user asked to go to the problem's field.
    void problemActivated(const vessik::Problem& problem);

private:
    // The list shows the problems through the filter only while one is set:
    // a group put in or taken out renumbers every later row, which the
    // filter would test again one by one.
    void useFilter();
    void sizeColumns();

    IssuesModel* model_;
    IssuesFilter* filter_;
    QTableView* view_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QCheckBox* showWarnings_ = nullptr;
};

}  // namespace vessik::ui
