#include "widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QProxyStyle>
#include <QWheelEvent>
#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStringListModel>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "controlrules.h"
#include "session/editsession.h"
#include "fields.h"
#include "session/rostermodel.h"

namespace vessik::ui {

ChoiceBox::ChoiceBox(RowStore store, QWidget* parent) : ContentsLengthBox(parent) {
    if (store == RowStore::SharedList) setModel(new QStringListModel(this));
    namePopupList(this);
    // The focus comes by click or Tab, never by the wheel.
    setFocusPolicy(Qt::StrongFocus);
}

void ChoiceBox::wheelEvent(QWheelEvent* event) {
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();  // passes on to the parent, which scrolls
}

bool ChoiceBox::searching() const {
    return lastSearchKey_.isValid() && lastSearchKey_.elapsed() < QApplication::keyboardInputInterval();
}

void ChoiceBox::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = event->text();
    const bool printable = plain && !text.isEmpty() && text.at(0).isPrint();
    if (!printable || (event->key() == Qt::Key_Space && !searching())) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (!searching()) EditSession::startTypingRun();
    const EditSession::TypingRun run;
    if (qobject_cast<RosterModel*>(model())) {
        const int row = rosterSearch(text, currentIndex());
        if (row >= 0 && row != currentIndex()) {
            setCurrentIndex(row);
            emit activated(row);
        }
        event->accept();
    } else if (event->key() == Qt::Key_Space) {
        // The list opens on a space; as a key without a name it is searched for.
        QKeyEvent search(event->type(), Qt::Key_unknown, event->modifiers(), text, event->isAutoRepeat(),
                         static_cast<quint16>(event->count()));
        QComboBox::keyPressEvent(&search);
        event->setAccepted(search.isAccepted());
    } else {
        QComboBox::keyPressEvent(event);
    }
    lastSearchKey_.start();
}

int ChoiceBox::rosterSearch(const QString& text, int current) {
    auto* roster = qobject_cast<RosterModel*>(model());
    if (!roster) return -1;
    const bool goingOn = searching();
    lastSearchKey_.start();
    if (!goingOn) {
        // A new search starts after the row shown, so the same key again finds the next group.
        search_ = text;
        return roster->find(search_, current + 1);
    }
    const QString longer = search_ + text;
    const int row = roster->find(longer, std::max(current, 0));
    if (row >= 0 || search_ != text) {
        search_ = longer;
        return row;
    }
    // One letter pressed again where no name goes on with it twice: the next group with that letter.
    return roster->find(text, current + 1);
}

namespace {

// The popup of a list of flight groups drops down under the list, as wide as
// the list, rather than as a menu as wide as its widest row: that width is
// measured row by row, 150 ms for 32,767 groups.
class DropDownStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* dropDownStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new DropDownStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void ChoiceBox::showPopup() {
    // Keys typed into the popup are a search of their own.
    lastSearchKey_.invalidate();
    if (qobject_cast<RosterModel*>(model())) {
        if (style() != dropDownStyle()) setStyle(dropDownStyle());
        // Rows of one height: a list of 32,767 groups opens without measuring each row.
        if (auto* rows = qobject_cast<QListView*>(view())) rows->setUniformItemSizes(true);
    }
    QComboBox::showPopup();
    if (!popupWatched_ && view()) {
        view()->installEventFilter(this);
        popupWatched_ = true;
    }
}

bool ChoiceBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress && qobject_cast<RosterModel*>(model())) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QString text = key->text();
        if (plain && !text.isEmpty() && text.at(0).isPrint() && (key->key() != Qt::Key_Space || searching())) {
            // The popup's row moves; the pick is made by Return or a click, as always.
            const int row = rosterSearch(text, view()->currentIndex().row());
            if (row >= 0) {
                const QModelIndex index = model()->index(row, modelColumn(), rootModelIndex());
                view()->setCurrentIndex(index);
                view()->scrollTo(index, QAbstractItemView::PositionAtCenter);
            }
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void FilterBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

CellGrid::CellGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {}

bool CellGrid::atEdge(bool next) const {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return false;
    return next ? at.row() == rowCount() - 1 && at.column() == columnCount() - 1 : at.row() <= 1 && at.column() <= 1;
}

bool CellGrid::focusNextPrevChild(bool next) {
    if (atEdge(next)) return QWidget::focusNextPrevChild(next);
    return QTableWidget::focusNextPrevChild(next);
}

void CellGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if ((forward || hint == QAbstractItemDelegate::EditPreviousItem) && atEdge(forward)) {
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        QWidget::focusNextPrevChild(forward);
        return;
    }
    QTableWidget::closeEditor(editor, hint);
}

QSize ContentsLengthBox::sizeHint() const {
    const QFontMetrics& fm = fontMetrics();
    const QSize icon = iconSize();
    // The policy counts the characters only when there are some; without,
    // the width stays unset (-1) as Qt leaves it.
    const int chars = minimumContentsLength();
    QSize hint(chars > 0 ? chars * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4 : -1,
               std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2);
    if (!placeholderText().isEmpty()) hint.setWidth(std::max(hint.width(), fm.boundingRect(placeholderText()).width()));
    hint.setHeight(std::max(hint.height(), icon.height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, hint, this);
}

}  // namespace vessik::ui

namespace vessik::ui::make {

QLabel* label(const QString& text, const QString& name) {
    auto* l = new QLabel(text);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QComboBox* list(const QString& name, const QStringList& rows, int minimumChars, RowStore store) {
    auto* box = named(new ChoiceBox(store), name);
    box->setEditable(false);
    box->setMaxVisibleItems(20);
    box->setMinimumContentsLength(minimumChars);
    rules::setRows(box, rows);
    return box;
}

QLineEdit* edit(const QString& name, int maxLength, int chars) {
    auto* e = named(new QLineEdit, name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    const int width = e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (chars + 2);
    // Number boxes stay narrow; text boxes may grow with the window.
    if (maxLength == 0) {
        e->setFixedWidth(width);
    } else {
        // Text boxes grow with the window, but no wider than their longest
        // text: a short name is not stretched across a wide screen.
        e->setMinimumWidth(width);
        const int widest = e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * (maxLength + 2);
        e->setMaximumWidth(std::max(width, widest));
    }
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
        b->setToolTip(QStringLiteral("Not implemented yet!"));
        b->setFixedSize(14, 10);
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

namespace vessik::ui {

namespace {

// What a screen reader calls a drop-down list: its own name, else the words
// of the label that names it, else its tooltip.
QString listName(const QComboBox* box) {
    if (!box->accessibleName().isEmpty()) return box->accessibleName();
    if (QWidget* top = box->window())
        for (const QLabel* l : top->findChildren<QLabel*>())
            if (l->buddy() == box && !l->text().isEmpty()) return l->text().remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    // The field it shows, by the field table's label.
    const std::string control = box->objectName().toStdString();
    for (const fields::Field& f : fields::flightGroupRecord().fields)
        if (f.control() == control) return QString::fromStdString(f.label());
    return box->toolTip().isEmpty() ? box->objectName() : box->toolTip();
}

// Qt makes a list's popup (a frame) and then puts the list into it: the
// frame is watched as it arrives, the list named as it is put in.
class PopupNamer : public QObject {
public:
    explicit PopupNamer(QComboBox* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ChildAdded) return false;
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (watched == box_ && child->isWidgetType() && child != box_->lineEdit()) {
            child->installEventFilter(this);
        } else if (auto* list = qobject_cast<QAbstractItemView*>(child); list && watched != box_) {
            if (list->accessibleName().isEmpty()) list->setAccessibleName(listName(box_));
        }
        return false;
    }

private:
    QComboBox* box_;
};

}  // namespace

void namePopupList(QComboBox* box) {
    constexpr const char* kNamed = "vessikPopupNamed";
    if (box->property(kNamed).toBool()) return;
    box->setProperty(kNamed, true);
    box->installEventFilter(new PopupNamer(box));
    // A popup made already (a list that sizes itself to its rows makes it at once).
    if (QAbstractItemView* list = box->findChild<QAbstractItemView*>(); list && list->accessibleName().isEmpty())
        list->setAccessibleName(listName(box));
}

void nameForScreenReaders(QWidget* root) {
    for (QComboBox* box : root->findChildren<QComboBox*>()) namePopupList(box);
    // The clear button Qt puts into a text box.
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!edit->isClearButtonEnabled()) continue;
        const QString what = edit->accessibleName().isEmpty() ? edit->placeholderText() : edit->accessibleName();
        for (QAbstractButton* b : edit->findChildren<QAbstractButton*>())
            if (b->accessibleName().isEmpty())
                b->setAccessibleName(what.isEmpty() ? QStringLiteral("Clear") : QStringLiteral("Clear %1").arg(what));
    }
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->text().isEmpty() || !b->accessibleName().isEmpty()) continue;
        QString words = b->toolTip();
        if (words.endsWith(QLatin1Char(')')) && words.contains(QStringLiteral(" (")))
            words.truncate(words.lastIndexOf(QStringLiteral(" (")));
        // A tool bar's button for what does not fit.
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button") && words.isEmpty()) words = QStringLiteral("More");
        if (auto* arrow = qobject_cast<QToolButton*>(b); arrow && arrow->arrowType() != Qt::NoArrow) {
            const QString direction = arrow->arrowType() == Qt::UpArrow     ? QStringLiteral("Up")
                                      : arrow->arrowType() == Qt::DownArrow ? QStringLiteral("Down")
                                                                            : QStringLiteral("Arrow");
            words = words.isEmpty() ? direction : QStringLiteral("%1: %2").arg(direction, words);
        }
        if (!words.isEmpty()) b->setAccessibleName(words);
    }
}

void titleCells(QTableWidget* grid, const QStringList& rows, const QStringList& columns) {
    grid->setVerticalHeaderLabels(rows);
    grid->setHorizontalHeaderLabels(columns);
}

}  // namespace vessik::ui
