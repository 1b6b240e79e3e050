// The main window's mission session for dialog tests: it owns a real mission
// document and session, lets the test choose the selection the main window
// would have, and records what the dialogs report.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <QStringList>
#include <memory>

#include "session/editsession.h"
#include "session/prompts.h"
#include "session/missionsession.h"
#include "mission.h"

namespace vessik::testkit {

// Answers nothing and opens no box: the fixture records what is said.
class SilentPrompts : public ui::Prompts {
public:
    QString openMissionFile(QWidget*, const QString&) override { return {}; }
    QString saveMissionFile(QWidget*, const QString&) override { return {}; }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
    ui::UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return ui::UnsavedAnswer::Cancel; }
    bool confirmDelete(QWidget*, const QString&, const QStringList&) override { return false; }
    void showError(QWidget*, const QString&, const QString&) override {}
};

// A real mission session with no main window around it: the dialogs take it
// as they take the main window's.
class FakeLink {
public:
    FakeLink() {
        doc.newMission();
        select.setFg(1);
        // What the main window does with the edit layer's announcements, as
        // far as the dialogs can see it: a rename refills the region list
        // (dropping its selection), added groups rebuild the list.
        QObject::connect(&session, &ui::EditSession::changed, &session,
                         [this](const ChangeSummary& what, const QObject*) {
                             ++changes;
                             if (what.structure) {
                                 ++fgRefreshes;
                             } else if (what.header) {
                                 ++regionRefreshes;
                                 select.setSector(-1);
                             }
                         });
        // The errors as the session says them, before their box would open.
        QObject::connect(&mission, &ui::MissionSession::errorReported, &mission,
                         [this](const QString& text) { errors << text; });
    }

    operator ui::MissionSession&() { return mission; }

    MissionDocument doc;
    ui::MissionSession mission{doc, std::make_unique<SilentPrompts>()};
    ui::EditSession& session = mission.edits();
    // Group 1, order slot 1, no region: set it as the main window's list and
    // selectors would; the dialogs follow its signals.
    ui::Selection& select = mission.selection();

    int regionRefreshes = 0;
    int fgRefreshes = 0;
    int changes = 0;  // announcements of the edit layer
    QStringList errors;
};

// Opens the drop-down list and clicks the row, as a user picks an entry.
inline void pickRow(QComboBox* box, int row) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(box->currentIndex(), row);
}

}  // namespace vessik::testkit
