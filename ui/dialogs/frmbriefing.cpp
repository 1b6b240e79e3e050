/*
 * Shows the two briefing tables as editable lists and writes what is typed straight into the
 * mission document. Text goes from a cell's handler through store to the edit session, and the
 * session's change signal leads back to refresh, so changes made elsewhere reach the rows the same
 * way. Rows count from 0 while setBriefingText and showEntry count entries from 1, so row 11 is
 * entry 12. Both lists share editStart_, which holds only the row opened last.
 */
#include "frmbriefing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>

#include "common/controlrules.h"
#include "session/missionsession.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "mission.h"

namespace vessik::ui {

namespace {

// Any block other than BriefingTag means the briefing strings here, and listOf makes the same
// choice, so a list is paired with its own table.
const std::array<StringSlot, block::kStringTableEntries>& tableOf(const MissionDocument& doc, Block table) {
    return table == Block::BriefingTag ? doc.briefingTags() : doc.briefingStrings();
}

// Refuses characters that one byte cannot hold, as the name box does. A
// zero byte read from the file stays: it is no character a user types.
class ByteCharacters : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid makes the line edit refuse the whole change: "é" (0xE9) passes, while a pasted text
    // with one "€" (0x20AC) in it is turned away.
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c.unicode() > 0xff) return Invalid;
        return Acceptable;
    }
};

}  // namespace

Tfrmbriefing::Tfrmbriefing(MissionSession& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName("Tfrmbriefing");
    setWindowTitle("Briefing editor");
    setSizeGripEnabled(true);

    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");
    Button1->setAutoDefault(false);
    Label1 = new QLabel("Briefing tags", this);
    Label1->setObjectName("Label1");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setAccessibleName(QStringLiteral("Briefing tags"));
    Label1->setBuddy(ListBox1);
    Label2 = new QLabel("Briefing texts", this);
    Label2->setObjectName("Label2");
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName("ListBox2");
    ListBox2->setAccessibleName(QStringLiteral("Briefing texts"));
    Label2->setBuddy(ListBox2);

    auto* top = new QHBoxLayout;
    top->addWidget(Button1);
    top->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Label2, 1, 1);
    grid->addWidget(ListBox1, 2, 0);
    grid->addWidget(ListBox2, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(2, 1);
    resize(640, 420);

    for (const Block table : {Block::BriefingTag, Block::BriefingString}) {
        QListWidget* list = listOf(table);
        // Every row shows where it is, empty ones too.
        list->setAlternatingRowColors(true);
        // One row per entry, empty ones included, each text whole (also past 255 characters).
        for (std::size_t i = 0; i < block::kStringTableEntries; ++i) {
            auto* item = new QListWidgetItem(list);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        rules::CellHandlers h;
        h.edited = [this, table](int, int row, const QString& text) { store(table, row, text); };
        // Keys are stored while they are typed, so Escape needs the entry as it was before the
        // first of them. It is kept as the document's own bytes and goes back without a
        // conversion.
        h.opened = [this, table](int, int row) {
            editStart_ = EditStart{table, row, tableOf(link_.document(), table)[static_cast<std::size_t>(row)].text()};
        };
        h.reverted = [this, table](int, int row) {
            // The record is taken out before the edit, so it serves one revert only. The check
            // after it drops a record that belongs to another row or to the other list.
            const auto start = editStart_;
            editStart_.reset();
            if (!start || start->table != table || start->row != row) return;
            link_.edits().edit(
                this, [&](MissionDocument& d) { d.setBriefingText(table, row + 1, start->text); },
                EditSession::Typing::Merge);
        };
        // refresh passes over a row while it is open, so the stored text can only be shown from
        // here, once the editor has closed.
        h.closed = [this, table](int, int) { refresh(table); };
        // As every text of the file: at most 255 characters, each one byte.
        h.prepare = [](QLineEdit* editor) {
            editor->setMaxLength(static_cast<int>(brief::Text.width));
            // The editor is the validator's parent, so each validator is deleted together with the
            // editor it was made for.
            editor->setValidator(new ByteCharacters(editor));
        };
        rules::onCellEdit(list, std::move(h));
    }

    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    connect(&link_.edits(), &EditSession::changed, this,
            [this](const ChangeSummary& what, const QObject*) { documentChanged(what); });
    connect(&link_.edits(), &EditSession::documentReset, this, [this] {
        // The editors go first: refresh skips an open row, which would otherwise go on showing
        // text from before the reset.
        rules::dropCellEditor(ListBox1);
        rules::dropCellEditor(ListBox2);
        refresh(Block::BriefingTag);
        refresh(Block::BriefingString);
    });
    connect(&link_.edits(), &EditSession::historyStepApplied, this, [this](const ChangeSummary& what) {
        // Undo and redo bring the changed row into view, opening the dialog if it is hidden; a
        // step without an entry number has no row to show.
        if (what.briefing && what.briefingEntry > 0) showEntry(what.focusBlock, what.briefingEntry);
    });
    refresh(Block::BriefingTag);
    refresh(Block::BriefingString);
}

QListWidget* Tfrmbriefing::listOf(Block table) const { return table == Block::BriefingTag ? ListBox1 : ListBox2; }

void Tfrmbriefing::refresh(Block table) {
    QListWidget* list = listOf(table);
    const auto& entries = tableOf(link_.document(), table);
    for (int row = 0; row < list->count(); ++row) {
        // A row being typed in keeps what is typed; it shows the stored text once it closes.
        if (rules::isCellOpen(list, 0, row)) continue;
        const QString text = fromBytes(entries[static_cast<std::size_t>(row)].text());
        QListWidgetItem* item = list->item(row);
        // A change of either table walks all rows of both lists, so writing only the texts that
        // differ spares the others an item change and a repaint.
        if (item->text() != text) item->setText(text);
    }
}

void Tfrmbriefing::store(Block table, int row, const QString& text) {
    if (row < 0 || row >= static_cast<int>(block::kStringTableEntries)) return;
    link_.edits().edit(
        this, [&](MissionDocument& d) { d.setBriefingText(table, row + 1, toBytes(text)); }, EditSession::Typing::Merge);
}

void Tfrmbriefing::documentChanged(const ChangeSummary& what) {
    if (!what.briefing) return;
    refresh(Block::BriefingTag);
    refresh(Block::BriefingString);
}

void Tfrmbriefing::showEntry(Block table, int entry) {
    QListWidget* list = listOf(table);
    if (entry < 1 || entry > list->count()) return;
    // Showing a hidden dialog runs showEvent, which refreshes both lists, before the row is
    // selected and given the focus.
    show();
    raise();
    activateWindow();
    list->setCurrentRow(entry - 1);
    list->scrollToItem(list->item(entry - 1));
    list->setFocus();
}

void Tfrmbriefing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from the task bar;
    // only a show made by the program fills the lists again.
    if (event->spontaneous()) return;
    refresh(Block::BriefingTag);
    refresh(Block::BriefingString);
}

}  // namespace vessik::ui
