/*
 * Builds a window from fixed text in a single constructor: six centred credit lines in a sunken
 * panel, the licence terms in a read-only box, and a button that hides the window. Widgets are
 * created without a parent and get one when a layout takes them in, so Qt deletes them together
 * with the dialog.
 */
#include "frmabout.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "vessik_version.h"

namespace vessik::ui {

namespace {

// The same terms as the LICENSE file of the source.
const char* const kTerms =
    "Vessik is free software, released under the MIT License.\n"
    "\n"
    "Copyright (c) 2026 the Vessik developers.\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    "associated documentation files (the \"Software\"), to deal in the Software without restriction, "
    "including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, "
    "and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, "
    "subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT "
    "LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO "
    "EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER "
    "IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR "
    "THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n"
    "\n"
    "Mission files written by Vessik belong to whoever made them. Keep a copy of a mission before you edit "
    "it: the editor writes only the fields it knows and carries every other byte through, but a game may "
    "still read a changed mission differently from what you expect.";

}  // namespace

Tfrmabout::Tfrmabout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tfrmabout"));
    setWindowTitle(QStringLiteral("About Vessik"));
    auto* layout = new QVBoxLayout(this);

    // The panel has no owner until layout->addWidget below makes it a child of the dialog.
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* credits = new QVBoxLayout(panel);
    // The version is joined to its neighbours by literal concatenation, so VESSIK_VERSION has to
    // be a string literal.
    const char* const lines[] = {
        "Vessik " VESSIK_VERSION " (2026)",
        "Mission editor for Talvoren",
        "by the Vessik developers",
        "Contact: the project's issue tracker",
        "Please report faults, and send comments, questions",
        "and suggestions: every one is read.",
    };
    // The bound repeats the number of entries in lines: change both together, or the loop skips a
    // line or reads past the array.
    for (int i = 0; i < 6; ++i) {
        auto* line = new QLabel(QString::fromLatin1(lines[i]));
        // Names run from Label64 for i = 0 to Label69 for i = 5.
        line->setObjectName(QStringLiteral("Label%1").arg(64 + i));
        line->setAlignment(Qt::AlignCenter);
        if (i == 0) {
            // font() gives a read-only reference, so a copy is changed and set back. A 10 point
            // font becomes 13 points.
            QFont f = line->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 1.3);
            line->setFont(f);
        }
        credits->addWidget(line);
    }
    layout->addWidget(panel);

    auto* memo = new QPlainTextEdit(QString::fromLatin1(kTerms));
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    // Base is the background role of text boxes; changing a copy of the palette greys this box
    // alone.
    QPalette grey = memo->palette();
    grey.setColor(QPalette::Base, QColor(0xd4, 0xd0, 0xc8));
    memo->setPalette(grey);
    memo->setMinimumSize(420, 200);
    // Stretch 1 gives the spare height to the terms when the window grows.
    layout->addWidget(memo, 1);

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("Button1"));
    // Hiding leaves the dialog object alive, so it can be shown again without being rebuilt.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(close, 0, Qt::AlignRight);
}

}  // namespace vessik::ui
