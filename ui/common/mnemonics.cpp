/*
 * Links labels to the input boxes beside them and gives them Alt-letters in two passes. The first
 * walks the widget tree and its layouts and only gathers pairs of label and box; the second sets
 * the buddies and picks the letters. Pairs are served in the order found, an outer layout before
 * those nested in it, so earlier labels get first choice.
 */
#include "mnemonics.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTableWidget>

namespace vessik::ui {

namespace {

// Searches depth first, so a box wrapped in a nested layout is still found; a spacer or an empty
// layout gives null.
QWidget* firstWidget(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) return w;
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = firstWidget(l->itemAt(i))) return w;
    return nullptr;
}

// A null widget is no box, since qobject_cast passes null through; pairUp relies on that.
bool isBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTableWidget*>(w);
}

// The pairs (label, the box after it) of a layout and the layouts in it.
void collect(QLayout* layout, QList<QPair<QLabel*, QWidget*>>& pairs) {
    auto pairUp = [&](QLayoutItem* first, QLayoutItem* next) {
        auto* label = qobject_cast<QLabel*>(first ? first->widget() : nullptr);
        QWidget* box = firstWidget(next);
        // A label that has a buddy or an ampersand already is left as it is.
        if (label && !label->buddy() && isBox(box) && !label->text().isEmpty() && !label->text().contains(QLatin1Char('&')))
            pairs.append({label, box});
    };
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c + 1 < grid->columnCount(); ++c) {
                QLayoutItem* here = grid->itemAtPosition(r, c);
                QLayoutItem* right = grid->itemAtPosition(r, c + 1);
                // An item spanning columns is returned for each cell it covers, so it must not be
                // paired with itself.
                if (here && right != here) pairUp(here, right);
            }
    } else if (qobject_cast<QBoxLayout*>(layout)) {
        for (int i = 0; i + 1 < layout->count(); ++i) pairUp(layout->itemAt(i), layout->itemAt(i + 1));
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout()) collect(inner, pairs);
}

void collectAll(QWidget* root, QList<QPair<QLabel*, QWidget*>>& pairs) {
    if (root->layout()) collect(root->layout(), pairs);
    // Direct children only, as the recursion reaches the deeper ones; a recursive find would visit
    // them repeatedly.
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) collectAll(child, pairs);
}

}  // namespace

void assignMnemonics(QWidget* root, const QString& reserved) {
    QSet<QChar> taken;
    for (QChar c : reserved) taken.insert(c.toUpper());
    QList<QPair<QLabel*, QWidget*>> pairs;
    collectAll(root, pairs);
    for (const auto& [label, box] : pairs) {
        const QString text = label->text();
        label->setBuddy(box);
        // With F reserved, "Format" becomes "F&ormat", and a later "Form" becomes "Fo&rm". When no
        // letter is free, the label keeps its buddy but its text stays unchanged.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i).toUpper();
            if (!text.at(i).isLetterOrNumber() || taken.contains(c)) continue;
            taken.insert(c);
            label->setText(text.left(i) + QLatin1Char('&') + text.mid(i));
            break;
        }
    }
}

}  // namespace vessik::ui
