#pragma once

#include <QDialog>
#include <optional>

#include "change.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vessik::ui {

class MissionSession;

// The mission's two briefing tables side by side, one row per entry, each
// row edited in place (a double-click, F2 or the first key typed opens it).
// Every key typed is stored at once through the edit layer; the keys typed
// into one row are one step of the history ("Briefing string 12").
class Tfrmbriefing : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbriefing(MissionSession& link, QWidget* parent = nullptr);

    // Shows the entry (1..128) of the table, with the focus on its row.
    void showEntry(Block table, int entry);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* listOf(Block table) const;
    void refresh(Block table);
    void store(Block table, int row, const QString& text);
    void documentChanged(const ChangeSummary& what);

    MissionSession& link_;
    QPushButton* Button1;
    QLabel* Label1;
    QListWidget* ListBox1;
    QLabel* Label2;
    QListWidget* ListBox2;
    // The entry whose row was opened and its text then, which Escape puts back.
    struct EditStart {
        Block table;
        int row;
        std::string text;
    };
    std::optional<EditStart> editStart_;
};

}  // namespace vessik::ui
