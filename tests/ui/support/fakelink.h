// A stand-in for the main window in dialog tests: it owns a real mission
// document, lets the test choose the selection the main window would have,
// and records what the dialogs ask of it.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <QStringList>

#include "main/editorlink.h"
#include "main/editsession.h"
#include "mission.h"

namespace vessik::testkit {

class FakeLink : public ui::EditorLink {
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
    }

    const MissionDocument& document() override { return doc; }
    ui::EditSession& edits() override { return session; }
    ui::Selection& selection() const override { return select; }
    QStringList sectorNames() const override {
        QStringList names;
        for (int r = 0; r < 4; ++r) names << QString::fromLatin1(doc.regionName(r));
        return names;
    }

    void showError(const QString& text) override { errors << text; }

    MissionDocument doc;
    ui::EditSession session{doc};
    // Group 1, order slot 1, no region: set it as the main window's list and
    // selectors would; the dialogs follow its signals.
    mutable ui::Selection select;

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
