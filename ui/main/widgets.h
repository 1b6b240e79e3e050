// Small factories for the controls of the main window, so every page builds
// its lists, boxes and labels the same way.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QWidget;

namespace vessik::ui::make {

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QLabel* label(const QString& text, const QString& name = QString());
// A drop-down list with a fixed choice, showing no row until one is shown.
// minimumChars sizes it, so long lists stay cheap to rebuild.
QComboBox* list(const QString& name, const QStringList& rows, int minimumChars = 12);
QLineEdit* edit(const QString& name, int maxLength = 0, int chars = 6);
// The small up/down arrows that sit beside some boxes; attached to nothing.
QWidget* upDown(const QString& name);
QFont larger(QFont font);

}  // namespace vessik::ui::make
