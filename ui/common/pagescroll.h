// The scroll area a tab page sits in.
#pragma once

#include <QScrollArea>
#include <QScrollBar>

namespace vessik::ui {

// Asks for the room its page wants, so a window of its preferred size shows
// the whole page; it only scrolls when the window is made smaller than
// that (a small screen).
class PageScroll : public QScrollArea {
public:
    explicit PageScroll(QWidget* page) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
    }
    QSize sizeHint() const override {
        const int f = 2 * frameWidth();
        QSize s = widget()->sizeHint() + QSize(f, f);
        // Room for the scroll bar the page may need at its smallest.
        s.rwidth() += verticalScrollBar()->sizeHint().width();
        return s;
    }
};

}  // namespace vessik::ui
