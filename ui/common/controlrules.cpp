#include "controlrules.h"

#include "fglist.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <memory>

#include "session/editsession.h"

namespace vessik::ui::rules {

void onPick(QComboBox* box, std::function<void(int)> handler) {
    // activated is emitted for user picks only, never for setCurrentIndex.
    QObject::connect(box, &QComboBox::activated, box, std::move(handler));
}

void showRow(QComboBox* box, int row) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
}

void setRows(QComboBox* box, const QStringList& rows) {
    const QSignalBlocker quiet(box);
    // The same rows again (for the roster's lists often the very same shared
    // list) are left in place: refilling a list of a thousand rows that did
    // not change is the costliest thing a selection would otherwise do.
    if (auto* list = qobject_cast<QStringListModel*>(box->model()); list && list->parent() == box) {
        if (list->stringList() != rows) list->setStringList(rows);
    } else if (!qobject_cast<QStandardItemModel*>(box->model())) {
        // It showed a shared model: rows of its own again.
        box->setModel(new QStringListModel(rows, box));
    } else {
        bool same = box->count() == rows.size();
        for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == rows.at(i);
        if (!same) {
            box->clear();
            box->addItems(rows);
        }
    }
    box->setCurrentIndex(-1);
}

void setRows(QComboBox* box, QAbstractItemModel* shared) {
    const QSignalBlocker quiet(box);
    // The box's own model goes with the switch (the box deletes a model it owns).
    if (box->model() != shared) box->setModel(shared);
    box->setCurrentIndex(-1);
}

namespace {

// Whether a key of the list is being handled: a move by the keyboard is the
// user's choice even while the mouse button reads as held (a double-click
// elsewhere whose release never arrived), else the list would move with
// the pages still showing the group before.
class KeyWatch : public QObject {
public:
    using QObject::QObject;
    bool keying = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keying = true;
        if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) keying = false;
        return false;
    }
};

}  // namespace

int rowOf(QListWidget*, const QModelIndex& index) { return index.row(); }
int rowOf(FlightGroupList* list, const QModelIndex& index) { return list->rows()->groupRow(index.row()); }

template <class List>
void connectSelect(List* list, std::function<void(int)> handler) {
    // Code always changes the row with signals blocked, so a change that
    // arrives here is the user's: the keyboard's, or a mouse press, which
    // is answered once, below, whether or not it moved the selection.
    auto h = std::make_shared<std::function<void(int)>>(std::move(handler));
    auto* keys = new KeyWatch(list);
    list->installEventFilter(keys);
    QObject::connect(list, &List::currentRowChanged, list, [h, keys](int row) {
        if (row >= 0 && (keys->keying || !(QGuiApplication::mouseButtons() & Qt::LeftButton))) (*h)(row);
    });
    QObject::connect(list, &QAbstractItemView::pressed, list, [h, list](const QModelIndex& index) {
        if (index.isValid() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) (*h)(rowOf(list, index));
    });
}

void onSelect(QListWidget* list, std::function<void(int)> handler) { connectSelect(list, std::move(handler)); }

void onSelect(FlightGroupList* list, std::function<void(int)> handler) { connectSelect(list, std::move(handler)); }

namespace {
// Both lists have the same row calls, not a common base that has them.
template <class List>
void showRowOf(List* list, int row) {
    const QSignalBlocker quiet(list);
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}
}  // namespace

void showRow(FlightGroupList* list, int row) { showRowOf(list, row); }

void showRow(QListWidget* list, int row) { showRowOf(list, row); }

void setRows(QListWidget* list, const QStringList& rows) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(rows);
    list->setCurrentRow(-1);
}

void onEdit(QLineEdit* edit, std::function<void(const QString&)> handler) {
    // textEdited, unlike textChanged, is not emitted by setText.
    QObject::connect(edit, &QLineEdit::textEdited, edit, std::move(handler));
}

void showText(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
    // What code shows is what is stored.
    markStored(edit, text);
}

namespace {

constexpr const char* kUnstored = "vessikUnstored";

class StoredValueFilter : public QObject {
public:
    StoredValueFilter(QLineEdit* box, std::function<QString()> stored) : QObject(box), stored_(std::move(stored)) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        // A box that opened over the window (an error about this very text)
        // is no leaving: the user goes on typing afterwards.
        if (event->type() == QEvent::FocusOut && !QApplication::activeModalWidget()) {
            auto* box = static_cast<QLineEdit*>(object);
            const QString stored = stored_();
            if (!stored.isNull() && box->text() != stored) showText(box, stored);
            markStored(box, box->text());
        }
        return false;
    }

private:
    std::function<QString()> stored_;
};

}  // namespace

void markStored(QLineEdit* edit, const QString& stored) {
    const bool differs = !stored.isNull() && edit->text() != stored;
    if (edit->property(kUnstored).toBool() == differs) return;
    edit->setProperty(kUnstored, differs);
    edit->setStyleSheet(differs ? QStringLiteral("QLineEdit { border: 2px solid #d02020; }") : QString());
    edit->setToolTip(differs ? QStringLiteral("Not stored: the stored value is %1.").arg(stored) : QString());
}

void keepStored(QLineEdit* edit, std::function<QString()> stored) {
    edit->installEventFilter(new StoredValueFilter(edit, std::move(stored)));
}

void onClick(QCheckBox* box, std::function<void(bool)> handler) {
    QObject::connect(box, &QCheckBox::toggled, box, std::move(handler));
}

void setChecked(QCheckBox* box, bool checked) {
    // What the handler stores now is the display's own rewrite, not a user's edit.
    const EditSession::DisplayWrites display;
    box->setChecked(checked);
}

void pair(QRadioButton* a, QRadioButton* b) {
    auto* group = new QButtonGroup(a);
    group->setExclusive(true);
    group->addButton(a);
    group->addButton(b);
}

void onSelected(QRadioButton* button, std::function<void()> handler) {
    QObject::connect(button, &QRadioButton::toggled, button, [h = std::move(handler)](bool on) {
        if (on) h();
    });
}

void select(QRadioButton* button) {
    const EditSession::DisplayWrites display;
    button->setChecked(true);
}

void clearPair(QRadioButton* a, QRadioButton* b) {
    QButtonGroup* group = a->group();
    const QSignalBlocker quietA(a), quietB(b);
    if (group) group->setExclusive(false);
    a->setChecked(false);
    b->setChecked(false);
    if (group) group->setExclusive(true);
}

namespace {

constexpr const char* kShownText = "vessikShownText";
constexpr const char* kCellColumn = "vessikCellColumn";
constexpr const char* kCellRow = "vessikCellRow";

// The in-place cell editor of both grids: it reports each change of its text,
// and the final text when the edit is committed after the user changed it;
// Escape reports a revert, so the old value goes back with the old text.
class ReportingDelegate : public QStyledItemDelegate {
public:
    ReportingDelegate(CellHandlers handlers, QObject* parent)
        : QStyledItemDelegate(parent), h_(std::move(handlers)) {
        connect(this, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                    if (editor == open_) open_.clear();
                    if (!editor || editor->property(kCellColumn).isNull()) return;
                    const int column = editor->property(kCellColumn).toInt();
                    const int row = editor->property(kCellRow).toInt();
                    if (hint == QAbstractItemDelegate::RevertModelCache && h_.reverted) h_.reverted(column, row);
                    if (h_.closed) h_.closed(column, row);
                });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int column = index.column(), row = index.row();
        editor->setProperty(kCellColumn, column);
        editor->setProperty(kCellRow, row);
        if (h_.prepare) h_.prepare(editor);
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [this, column, row](const QString& text) { h_.edited(column, row, text); });
        open_ = editor;
        if (h_.opened) h_.opened(column, row);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty(kShownText, static_cast<QLineEdit*>(editor)->text());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // Only a text the user changed is reported: reading back a shown value
        // can round it (0.01 is 1.6 units) and change a byte nobody edited.
        // Compared first, since storing the text refreshes the editor.
        const bool changed = text != editor->property(kShownText).toString();
        model->setData(index, text, Qt::EditRole);
        if (changed) h_.edited(index.column(), index.row(), text);
    }

    // While a message box is up (an error about the text being typed) the
    // editor keeps its text and stays open, so the user goes on where they were.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && QApplication::activeModalWidget()) return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // Whether the editor of (column, row) is open.
    bool isOpen(int column, int row) const {
        return open_ && open_->property(kCellColumn).toInt() == column && open_->property(kCellRow).toInt() == row &&
               !open_->property(kCellColumn).isNull();
    }

    // Closes an open editor without storing its text (every key was stored already).
    void drop() {
        if (open_) {
            open_->setProperty(kCellColumn, QVariant());
            emit closeEditor(open_, QAbstractItemDelegate::NoHint);
        }
    }

private:
    CellHandlers h_;
    mutable QPointer<QLineEdit> open_;
};

}  // namespace

void onCellEdit(QAbstractItemView* grid, CellHandlers handlers) {
    // A cell opens by a double-click, by F2 or by the first key typed into
    // it, in every grid alike. A click on the selected cell opens nothing:
    // it would hold back an F2 pressed right after it.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setItemDelegate(new ReportingDelegate(std::move(handlers), grid));
}

void dropCellEditor(QAbstractItemView* grid) {
    if (auto* d = dynamic_cast<ReportingDelegate*>(grid->itemDelegate())) d->drop();
}

bool isCellOpen(const QAbstractItemView* grid, int column, int row) {
    const auto* d = dynamic_cast<const ReportingDelegate*>(grid->itemDelegate());
    return d && d->isOpen(column, row);
}

bool isCellEditor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w)) return widget != w;
    return false;
}

void showCell(QTableWidget* grid, int column, int row, const QString& text) {
    // The view hands a changed cell text to the cell's open editor, which
    // would replace what is being typed; the cell shows the stored value
    // once its editor closes.
    if (auto* d = dynamic_cast<ReportingDelegate*>(grid->itemDelegate()); d && d->isOpen(column, row)) return;
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

}  // namespace vessik::ui::rules
