/*
 * Builds Qt controls with their sizes and limits already set. Each control comes back without a
 * parent, so the caller has to put it in a layout or under a parent widget, which then owns it.
 */
#include "widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "controlrules.h"

namespace vessik::ui::make {

QLabel* label(const QString& text, const QString& name) {
    auto* l = new QLabel(text);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QComboBox* list(const QString& name, const QStringList& rows, int minimumChars) {
    auto* box = named(new QComboBox, name);
    box->setEditable(false);
    box->setMaxVisibleItems(20);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(minimumChars);
    rules::setRows(box, rows);
    return box;
}

QLineEdit* edit(const QString& name, int maxLength, int chars) {
    auto* e = named(new QLineEdit, name);
    // Zero leaves Qt's own limit in force and, below, makes the box one of fixed width.
    if (maxLength > 0) e->setMaxLength(maxLength);
    // Measured in zeros of the box's own font: 6 chars give a box 8 zeros wide.
    const int width = e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (chars + 2);
    // Number boxes stay narrow; text boxes may grow with the window.
    if (maxLength == 0)
        e->setFixedWidth(width);
    else
        e->setMinimumWidth(width);
    return e;
}

QWidget* upDown(const QString& name) {
    auto* w = named(new QWidget, name);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* b = new QToolButton;
        b->setArrowType(arrow);
        b->setFixedSize(14, 10);
        // A click on an arrow leaves the keyboard focus where it is.
        b->setFocusPolicy(Qt::NoFocus);
        v->addWidget(b);
    }
    return w;
}

QFont larger(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 1.4);
    return font;
}

}  // namespace vessik::ui::make
