/*
 * Copies the document's briefing tags and briefing strings into two lists whenever the program
 * shows the dialog. The rows are a snapshot: a change made to the document while the window is up
 * appears only after it is hidden and shown again. Both tables go through fill, so row n of either
 * list is slot n of its table.
 */
#include "frmbriefing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "main/editorlink.h"
#include "mission.h"

namespace vessik::ui {

namespace {

// One row per slot, empty slots included, each text whole (also past 255 characters).
void fill(QListWidget* list, const std::array<StringSlot, block::kStringTableEntries>& table) {
    // fill runs on every show, so without this the rows would pile up.
    list->clear();
    for (const StringSlot& slot : table) {
        // The size is passed along, so a zero byte inside the text does not end the row early.
        const std::string text = slot.text();
        list->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
}

}  // namespace

Tfrmbriefing::Tfrmbriefing(EditorLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName("Tfrmbriefing");
    setWindowTitle("Briefing editor");
    setSizeGripEnabled(true);

    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");
    // Dialog buttons are auto-default, so Enter pressed in a list would otherwise close the
    // window.
    Button1->setAutoDefault(false);
    Label1 = new QLabel("Briefing tags", this);
    Label1->setObjectName("Label1");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    Label1->setBuddy(ListBox1);
    Label2 = new QLabel("Briefin texts", this);
    Label2->setObjectName("Label2");
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName("ListBox2");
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

    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
}

void Tfrmbriefing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as a restore from minimised; refilling
    // then would lose the selected row.
    if (event->spontaneous()) return;
    const MissionDocument& doc = link_.document();
    fill(ListBox1, doc.briefingTags());
    fill(ListBox2, doc.briefingStrings());
}

}  // namespace vessik::ui
