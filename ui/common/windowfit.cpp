/*
 * Works out the opening frames of the main window and the map from plain rectangles, touching no
 * widget. roomBeside and mapBeside measure the same free strips left and right of the main frame,
 * so when the first says yes, the second returns a frame that does not overlap it.
 */
#include "windowfit.h"

#include <algorithm>

namespace vessik::ui::windowfit {

QRect mainWindow(const QRect& available, const QSize& wanted) {
    QSize size(static_cast<int>(available.width() * kShare), static_cast<int>(available.height() * kShare));
    // The last bound wins: a free area of 1920 by 1040 gives 1689 by 915, then 1500 by 915, and a
    // larger wanted size is still cut to the screen.
    size = size.boundedTo(kLargest).expandedTo(wanted).boundedTo(available.size());
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return r;
}

bool roomBeside(const QRect& available, const QRect& mainFrame) {
    return std::max(mainFrame.left() - available.left(), available.right() - mainFrame.right()) >= kMapMinimumWidth;
}

QRect mapBeside(const QRect& available, const QRect& mainFrame, const QSize& preferred) {
    const int right = available.right() - mainFrame.right();
    const int left = mainFrame.left() - available.left();
    // Capping the height at the free height keeps the clamp's upper limit from falling below its
    // lower one, which std::clamp requires.
    const int height = std::min(std::max(preferred.height(), mainFrame.height()), available.height());
    const int top = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - height);
    if (std::max(left, right) >= kMapMinimumWidth) {
        if (right >= left) {
            const int w = std::min(preferred.width(), right);
            return {mainFrame.right() + 1, top, w, height};
        }
        const int w = std::min(preferred.width(), left);
        return {mainFrame.left() - w, top, w, height};
    }
    const int w = std::min(std::max(preferred.width(), kMapMinimumWidth), available.width());
    return {available.right() + 1 - w, top, w, height};
}

}  // namespace vessik::ui::windowfit
