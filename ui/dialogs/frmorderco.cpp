#include "frmorderco.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <variant>

#include "coordinate.h"
#include "layout.h"
#include "common/controlrules.h"
#include "fields.h"
#include "session/missionsession.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "common/widgets.h"
#include "mission.h"

namespace vessik::ui {

namespace {

constexpr int kPoints = static_cast<int>(order::kPoints);
constexpr int kAxes = 3;
constexpr int kOrderSlots = static_cast<int>(fgrec::kOrderSlots);

char decimalSeparator() {
    const QString dp = QLocale().decimalPoint();
    const char c = dp.isEmpty() ? '\0' : dp.at(0).toLatin1();
    return c != '\0' ? c : '.';
}

WordField pointField(int slot, int p, WordField f) {
    return f + (fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(p)));
}

}  // namespace

TfrmfgorderCO::TfrmfgorderCO(MissionSession& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName("TfrmfgorderCO");
    setWindowTitle("Order Co-ordinates");
    setWindowFlags(Qt::Tool);

    SGOrderCO = new CellGrid(kPoints + 1, kAxes + 1, this);
    SGOrderCO->setObjectName("SGOrderCO");
    SGOrderCO->setAccessibleName(QStringLiteral("Order points"));
    {
        QStringList rows{QString()};
        for (int p = 1; p <= kPoints; ++p) rows << QStringLiteral("Point %1").arg(p);
        titleCells(SGOrderCO, rows, {QString(), "X", "Y", "Z"});
    }
    SGOrderCO->horizontalHeader()->hide();
    SGOrderCO->verticalHeader()->hide();
    SGOrderCO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGOrderCO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGOrderCO->setSelectionMode(QAbstractItemView::SingleSelection);
    rules::onCellEdit(SGOrderCO,
                      {[this](int column, int row, const QString& text) { SGOrderCOSetEditText(column, row, text); },
                       [this](int column, int row) { cellEditStarted(column, row); },
                       [this](int column, int row) { cellReverted(column, row); },
                       [this](int column, int row) { showCell(column, row); }});

    // Row 0 and column 0 are the fixed headings of the grid.
    const QColor headingColour = palette().color(QPalette::Button);
    for (int row = 0; row <= kPoints; ++row) {
        for (int column = 0; column <= kAxes; ++column) {
            auto* item = new QTableWidgetItem;
            if (row == 0 || column == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(headingColour);
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            SGOrderCO->setItem(row, column, item);
        }
    }
    const int cellWidth = SGOrderCO->fontMetrics().horizontalAdvance("-0000.00") + 12;
    SGOrderCO->setColumnWidth(0, SGOrderCO->fontMetrics().horizontalAdvance("Point 8") + 12);
    for (int column = 1; column <= kAxes; ++column) SGOrderCO->setColumnWidth(column, cellWidth);
    int width = 2 * SGOrderCO->frameWidth();
    for (int column = 0; column <= kAxes; ++column) width += SGOrderCO->columnWidth(column);
    int height = 2 * SGOrderCO->frameWidth();
    for (int row = 0; row <= kPoints; ++row) height += SGOrderCO->rowHeight(row);
    SGOrderCO->setFixedSize(width, height);

    // One "Use" box beside each point row.
    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    boxes->setContentsMargins(0, SGOrderCO->frameWidth() + SGOrderCO->rowHeight(0), 0, 0);
    for (int p = 1; p <= kPoints; ++p) {
        auto* box = new QCheckBox("Use", this);
        box->setObjectName(QString("CheckBox%1").arg(p));
        box->setFixedHeight(SGOrderCO->rowHeight(p));
        rules::onClick(box, [this, p](bool checked) { useClicked(p, checked); });
        useBoxes_[static_cast<std::size_t>(p - 1)] = box;
        boxes->addWidget(box);
    }
    boxes->addStretch();

    connect(&link_.edits(), &EditSession::changed, this, &TfrmfgorderCO::documentChanged);
    connect(&link_.edits(), &EditSession::documentReset, this, &TfrmfgorderCO::orderSelectionChanged);
    connect(&link_.selection(), &Selection::fgChanged, this, &TfrmfgorderCO::orderSelectionChanged);
    connect(&link_.selection(), &Selection::orderChanged, this, &TfrmfgorderCO::orderSelectionChanged);

    lblnofg = new QLabel("No flight group is selected.", this);
    lblnofg->setObjectName("lblnofg");
    lblnofg->setVisible(false);
    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);

    auto* top = new QHBoxLayout;
    top->addWidget(SGOrderCO);
    top->addLayout(boxes);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblnofg);
    bottom->addStretch();
    bottom->addWidget(Button1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmfgorderCO::orderSelectionChanged() {
    if (!isVisible()) return;
    // A selection that comes back to the order shown (a group renumbered, a
    // mission opened) keeps the cell being typed in open and only shows the
    // values again.
    if (shownFg_ != 0 && shownFg_ == selectedFg() && ShownOrderSlot == selectedSlot())
        showValues();
    else
        load();
}

void TfrmfgorderCO::documentChanged(const ChangeSummary& what, const QObject* origin) {
    if (what.structure) {
        // Groups added or removed renumber the later ones: the dialog keeps to
        // the group it shows (and an edit begun in it), or shows none when it
        // went. It is not loaded from the selection here, which may not have
        // followed yet; when it does, the dialog follows it.
        if (shownFg_ == 0) return;
        shownFg_ = what.follow(shownFg_);
        if (editStart_) editStart_->fg = what.follow(editStart_->fg);
        if (shownFg_ == 0) showOrder(0, ShownOrderSlot);
        return;
    }
    // Its own edits are shown already; a change of its flight group made
    // elsewhere is shown in place.
    if (origin == this || !isVisible()) return;
    if (std::find(what.flightGroups.begin(), what.flightGroups.end(), shownFg_) != what.flightGroups.end()) showValues();
}

void TfrmfgorderCO::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) load();
}

int TfrmfgorderCO::selectedFg() const {
    return link_.document().hasFlightGroup(link_.currentFg()) ? link_.currentFg() : 0;
}

int TfrmfgorderCO::selectedSlot() const { return std::clamp(link_.currentOrderSlot(), 1, kOrderSlots); }

void TfrmfgorderCO::load() { showOrder(selectedFg(), selectedSlot()); }

void TfrmfgorderCO::showOrder(int fg, int slot) {
    rules::dropCellEditor(SGOrderCO);
    editStart_.reset();
    shownFg_ = fg;
    ShownOrderSlot = slot;

    static const char* const axes[kAxes] = {"X", "Y", "Z"};
    for (int column = 1; column <= kAxes; ++column) SGOrderCO->item(0, column)->setText(axes[column - 1]);
    for (int p = 1; p <= kPoints; ++p) SGOrderCO->item(p, 0)->setText(QString("Point %1").arg(p));
    showValues();

    const bool editable = shownFg_ != 0;
    SGOrderCO->setEnabled(editable);
    for (QCheckBox* box : useBoxes_) box->setEnabled(editable);
    lblnofg->setVisible(!editable);
}

void TfrmfgorderCO::showValues() {
    const MissionDocument& doc = link_.document();
    const char sep = decimalSeparator();
    // A cell whose editor is open keeps what is being typed (see showCell).
    for (int p = 1; p <= kPoints; ++p) {
        for (int column = 1; column <= kAxes; ++column) {
            QString text;
            if (shownFg_ != 0)
                text = QString::fromLatin1(
                    coordinateToText(doc.word(shownFg_, pointField(ShownOrderSlot, p, point::axis(column))), sep));
            rules::showCell(SGOrderCO, column, p, text);
        }
    }
    // A box whose state changes here stores its state as a click would.
    for (int p = 1; p <= kPoints; ++p) {
        const bool used = shownFg_ != 0 && doc.word(shownFg_, pointField(ShownOrderSlot, p, point::Enabled)) == 1;
        rules::setChecked(useBoxes_[static_cast<std::size_t>(p - 1)], used);
    }
}

void TfrmfgorderCO::SGOrderCOSetEditText(int ACol, int ARow, const QString& Value) {
    if (ACol < 1 || ACol > kAxes || ARow < 1 || ARow > kPoints) return;
    // Empty, or the first key of a negative number: nothing to store yet.
    if (Value.isEmpty() || Value == "-") return;
    const MissionDocument& doc = link_.document();
    if (!doc.hasFlightGroup(shownFg_)) return;
    const std::string text = toBytes(Value);
    const auto units = textToCoordinate(text, decimalSeparator());
    if (const auto* error = std::get_if<CoordinateError>(&units)) {
        // Nothing to convert yet ("", "-", "."): no error, nothing stored.
        if (!isCoordinatePrefix(text, decimalSeparator()))
            link_.showError(QString::fromLatin1(coordinateErrorMessage(*error)) + ".");
        return;
    }
    // Only the editor opened for this cell of the order shown stores: an
    // editor left from another order or group (closed by a reload but
    // committing as the focus leaves it) would write into whatever group
    // the dialog shows now.
    const WordField field = pointField(ShownOrderSlot, ARow, point::axis(ACol));
    if (!editStart_ || editStart_->fg != shownFg_ || editStart_->slot != ShownOrderSlot ||
        editStart_->offset != field.offset)
        return;
    // Values beyond 16 bits are stored wrapped, as the game reads them.
    const auto stored = static_cast<std::int16_t>(static_cast<std::uint16_t>(std::get<std::int32_t>(units)));
    storeWord(field, stored, EditSession::Typing::Merge);
}

void TfrmfgorderCO::storeWord(WordField field, std::int16_t value, EditSession::Typing typing) {
    const int fg = shownFg_;
    link_.edits().edit(this, [&](MissionDocument& doc) { doc.setWord(fg, field, value); }, typing);
}

// Escape puts the cell's old text back; the value typed so far was already
// stored, so the old value goes back too, keeping the grid and the order alike.
void TfrmfgorderCO::cellEditStarted(int column, int row) {
    editStart_.reset();
    if (column < 1 || column > kAxes || row < 1 || row > kPoints || shownFg_ == 0) return;
    const WordField field = pointField(ShownOrderSlot, row, point::axis(column));
    editStart_ = EditStart{shownFg_, ShownOrderSlot, field.offset, link_.document().word(shownFg_, field)};
}

void TfrmfgorderCO::showCell(int column, int row) {
    if (shownFg_ == 0 || column < 1 || column > kAxes || row < 1 || row > kPoints) return;
    const std::int16_t value = link_.document().word(shownFg_, pointField(ShownOrderSlot, row, point::axis(column)));
    rules::showCell(SGOrderCO, column, row, QString::fromLatin1(coordinateToText(value, decimalSeparator())));
}

void TfrmfgorderCO::cellReverted(int, int) {
    const auto start = editStart_;
    editStart_.reset();
    if (!start || start->fg != shownFg_ || start->slot != ShownOrderSlot) return;
    storeWord(WordField{start->offset}, start->value, EditSession::Typing::Merge);
}

void TfrmfgorderCO::useClicked(int p, bool checked) {
    if (!link_.document().hasFlightGroup(shownFg_)) return;
    storeWord(pointField(ShownOrderSlot, p, point::Enabled), checked ? 1 : 0, EditSession::Typing::Step);
}

void TfrmfgorderCO::selectPoint(int p) { SGOrderCO->setCurrentCell(p, 1); }

void TfrmfgorderCO::showField(const fields::Field* f) {
    QWidget* control = SGOrderCO;
    if (f) {
        const QString name = QString::fromStdString(f->control());
        for (QCheckBox* box : useBoxes_)
            if (box->objectName() == name) control = box;
    }
    if (control->isEnabled()) control->setFocus(Qt::OtherFocusReason);
}

void TfrmfgorderCO::dropCellEditor() { rules::dropCellEditor(SGOrderCO); }

}  // namespace vessik::ui
