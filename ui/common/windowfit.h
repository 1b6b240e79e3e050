// Where the editor's windows open when no place is remembered: the main
// window takes most of the screen, the map goes beside it.
#pragma once

#include <QRect>
#include <QSize>

namespace vessik::ui::windowfit {

// The main window's first frame on a screen whose free area is available:
// most of it, but no more than kLargest (a wide screen gets no window of
// stretched-out boxes), and at least wanted (the room that shows every
// page whole) as far as the screen goes; centred.
inline constexpr double kShare = 0.88;
inline constexpr QSize kLargest{1500, 1000};
QRect mainWindow(const QRect& available, const QSize& wanted);

// The map's first frame, given the main window's frame: beside it on the
// side with more room when that room holds the map's minimum width;
// otherwise against the screen's right edge (the map then covers the
// main window's right side, and the window manager keeps it apart as an
// ordinary window the user can send back).
inline constexpr int kMapMinimumWidth = 420;
// Whether the screen holds the map's minimum width left or right of the main window.
bool roomBeside(const QRect& available, const QRect& mainFrame);
QRect mapBeside(const QRect& available, const QRect& mainFrame, const QSize& preferred);

}  // namespace vessik::ui::windowfit
