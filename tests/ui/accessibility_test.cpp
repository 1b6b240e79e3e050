// What a screen reader hears: every control a user can reach in the main
// window, on each tab page, in each auxiliary window and on the map has a
// name, read through the accessibility interface the reader uses; the grids'
// cells say their row and column.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "session/qtext.h"
#include "maindriver.h"
#include "map/mapwindow.h"

namespace vessik::testkit {
namespace {

QString accessibleName(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name).trimmed() : QString();
}

// The controls of top that the keyboard can reach as it stands, and the
// buttons the mouse can (picture buttons that take no focus included).
QStringList unnamedIn(QWidget* top) {
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        const bool reachable = (w->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton*>(w);
        if (!w->isVisible() || !reachable) continue;
        if (w->focusProxy()) continue;  // the keys go to the proxy, which is walked itself
        if (accessibleName(w).isEmpty())
            out << QStringLiteral("%1 (%2) in %3").arg(w->objectName(), w->metaObject()->className(), top->objectName());
    }
    return out;
}

using AccessibilityTest = MainWindowTest;

TEST_F(AccessibilityTest, EveryReachableControlHasAName) {
    selectFg(1);
    QStringList unnamed;
    auto* tabs = ctl<QTabWidget>("TCFG");
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        QApplication::processEvents();
        unnamed << unnamedIn(window.get());
    }
    // Every window the View menu, the buttons and the pages open.
    ctl<QAction>("Issues")->trigger();
    ctl<QAction>("Flow")->trigger();
    window->showMap();
    for (const char* button : {"SpeedButton5", "Button1", "cmdEditSectors"})
        QTest::mouseClick(ctl<QAbstractButton>(button), Qt::LeftButton);
    ctl<QAction>("History")->trigger();
    tabs->setCurrentIndex(3);
    QTest::mouseClick(ctl<QAbstractButton>("cmdFGEditTC"), Qt::LeftButton);
    QApplication::processEvents();
    QList<QWidget*> windows{window.get(), window->mapWindow()};
    for (QWidget* top : window->findChildren<QWidget*>())
        if (top->isWindow() && top->isVisible()) windows << top;
    int walked = 0;
    for (QWidget* top : windows) {
        unnamed << unnamedIn(top);
        ++walked;
    }
    EXPECT_GE(walked, 7);
    unnamed.removeDuplicates();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
}

TEST_F(AccessibilityTest, GridCellsSayTheirRowAndColumn) {
    selectFg(1);
    ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
    auto* grid = ctl<QTableWidget>("SGWps");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // Start point 2, Y.
    QAccessibleInterface* cell = table->tableInterface()->cellAt(2, 2);
    ASSERT_NE(cell, nullptr);
    QAccessibleTableCellInterface* c = cell->tableCellInterface();
    ASSERT_NE(c, nullptr);
    // The header cells are made for the asker and left to it: handed to the
    // registry, which deletes them.
    auto headers = [](const QList<QAccessibleInterface*>& cells) {
        const QString name = cells.isEmpty() ? QString() : cells.constFirst()->text(QAccessible::Name);
        for (QAccessibleInterface* c : cells) QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(c));
        return name;
    };
    EXPECT_EQ(headers(c->rowHeaderCells()), "Start 2");
    EXPECT_EQ(headers(c->columnHeaderCells()), "Y");
    EXPECT_EQ(cell->text(QAccessible::Name), grid->item(2, 2)->text());

    ctl<QTabWidget>("TCFG")->setCurrentIndex(3);
    QTest::mouseClick(ctl<QAbstractButton>("cmdFGEditTC"), Qt::LeftButton);
    QApplication::processEvents();
    auto* points = window->findChild<QTableWidget*>("SGOrderCO");
    ASSERT_NE(points, nullptr);
    QAccessibleInterface* pointsTable = QAccessible::queryAccessibleInterface(points);
    QAccessibleInterface* pointCell = pointsTable->tableInterface()->cellAt(1, 1);
    ASSERT_NE(pointCell, nullptr);
    EXPECT_EQ(headers(pointCell->tableCellInterface()->rowHeaderCells()), "Point 1");
    EXPECT_EQ(headers(pointCell->tableCellInterface()->columnHeaderCells()), "X");
}

// What the platform's accessibility bridge exports, as a screen reader
// walks it: from the application down through every interface's children
// (the parts of composite controls included: a drop-down list's list, a
// filter box's clear button), every element a user can act on has a name.
bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

void walk(QAccessibleInterface* at, const QString& path, QStringList& unnamed, int& seen, int depth = 0) {
    // Hidden elements too: the bridge exports them (a filter box's clear
    // button appears with the first letter typed).
    if (!at || !at->isValid() || depth > 40) return;
    const QString here = path + QLatin1Char('/') + at->text(QAccessible::Name) + QLatin1Char('[') +
                         (at->object() ? QString::fromLatin1(at->object()->metaObject()->className()) + QLatin1Char(' ') +
                                             at->object()->objectName()
                                       : QString()) +
                         QLatin1Char(']');
    if (interactive(at->role())) {
        ++seen;
        if (at->text(QAccessible::Name).trimmed().isEmpty()) unnamed << here;
    }
    // A table's cells and a list's rows say their text; the bridge walks them, the names are theirs.
    if (at->role() == QAccessible::Table || at->role() == QAccessible::List || at->role() == QAccessible::Tree) return;
    for (int i = 0; i < at->childCount(); ++i) walk(at->child(i), here, unnamed, seen, depth + 1);
}

TEST_F(AccessibilityTest, EveryElementTheBridgeExportsHasAName) {
    selectFg(1);
    ctl<QAction>("Issues")->trigger();
    window->showMap();
    ctl<QAction>("References")->trigger();
    QApplication::processEvents();
    auto* tabs = ctl<QTabWidget>("TCFG");
    QStringList unnamed;
    int seen = 0;
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        QApplication::processEvents();
        walk(QAccessible::queryAccessibleInterface(qApp), QString(), unnamed, seen);
    }
    EXPECT_GT(seen, 100) << "the walk reached few elements";
    // A drop-down list's popup list is named after the list's field.
    EXPECT_EQ(accessibleName(ctl<QComboBox>("ComboShipType")->view()), "Craft type");
    unnamed.removeDuplicates();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " without a name:\n" << unnamed.join("\n").toStdString();
}

}  // namespace
}  // namespace vessik::testkit
