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
#include "mission.h"

namespace vessik::testkit {

class FakeLink : public ui::EditorLink {
public:
    FakeLink() { doc.newMission(); }

    MissionDocument& document() override { return doc; }
    int currentFg() const override { return fg; }
    int currentOrderSlot() const override { return orderSlot; }
    int selectedSector() const override { return sector; }
    QStringList sectorNames() const override {
        QStringList names;
        for (int r = 0; r < 4; ++r) names << QString::fromLatin1(doc.regionName(r));
        return names;
    }

    // The main window clears its region list's selection on a refill.
    void regionNamesChanged() override {
        ++regionRefreshes;
        sector = -1;
    }
    void flightGroupsAdded() override { ++fgRefreshes; }
    void documentEdited() override { ++edits; }
    void showError(const QString& text) override { errors << text; }

    MissionDocument doc;
    int fg = 1;
    int orderSlot = 1;
    int sector = -1;

    int regionRefreshes = 0;
    int fgRefreshes = 0;
    int edits = 0;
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
