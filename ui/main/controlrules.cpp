#include "controlrules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <memory>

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
    if (auto* list = qobject_cast<QStringListModel*>(box->model())) {
        if (list->stringList() != rows) list->setStringList(rows);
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

void onSelect(QListWidget* list, std::function<void(int)> handler) {
    // Code always changes the row with signals blocked, so a change that
    // arrives here is the user's: the keyboard's, or a mouse press, which
    // is answered once, below, whether or not it moved the selection.
    auto h = std::make_shared<std::function<void(int)>>(std::move(handler));
    QObject::connect(list, &QListWidget::currentRowChanged, list, [h](int row) {
        if (row >= 0 && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) (*h)(row);
    });
    QObject::connect(list, &QAbstractItemView::pressed, list, [h](const QModelIndex& index) {
        if (index.isValid() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) (*h)(index.row());
    });
}

void showRow(QListWidget* list, int row) {
    const QSignalBlocker quiet(list);
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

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
}

void onClick(QCheckBox* box, std::function<void(bool)> handler) {
    QObject::connect(box, &QCheckBox::toggled, box, std::move(handler));
}

void setChecked(QCheckBox* box, bool checked) { box->setChecked(checked); }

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

void select(QRadioButton* button) { button->setChecked(true); }

void clearPair(QRadioButton* a, QRadioButton* b) {
    QButtonGroup* group = a->group();
    const QSignalBlocker quietA(a), quietB(b);
    if (group) group->setExclusive(false);
    a->setChecked(false);
    b->setChecked(false);
    if (group) group->setExclusive(true);
}

namespace {

// An in-place cell editor that reports each change of its text, and the final
// text when the edit is committed.
constexpr const char* kShownText = "vessikShownText";

class ReportingDelegate : public QStyledItemDelegate {
public:
    ReportingDelegate(std::function<void(int, int, const QString&)> handler, QObject* parent)
        : QStyledItemDelegate(parent), handler_(std::move(handler)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int column = index.column(), row = index.row();
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [this, column, row](const QString& text) { handler_(column, row, text); });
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
        if (changed) handler_(index.column(), index.row(), text);
    }

private:
    std::function<void(int, int, const QString&)> handler_;
};

}  // namespace

void onCellEdit(QTableWidget* grid, std::function<void(int, int, const QString&)> handler) {
    grid->setItemDelegate(new ReportingDelegate(std::move(handler), grid));
}

void showCell(QTableWidget* grid, int column, int row, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

}  // namespace vessik::ui::rules
