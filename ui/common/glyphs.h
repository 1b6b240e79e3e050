// Pictures of the main window, drawn at run time so the editor ships no image files.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vessik::ui::glyphs {

QIcon save();
QIcon open();
QIcon addFlightGroup();
QIcon deleteFlightGroup();
QIcon hyperWizard();
QIcon window();
// A small map of the four regions, for the mission information strip.
QPixmap sectorPreview(int size);

}  // namespace vessik::ui::glyphs
