// Alt-letter keys for the labels of a window's boxes.
#pragma once

#include <QString>

class QWidget;

namespace vessik::ui {

// Gives every label under root that sits just before a box (text box, list,
// check box) in its layout that box as its buddy and an Alt-letter: the
// first letter of its text not yet taken under root nor in reserved. The
// text shown stays the same but for the underline.
void assignMnemonics(QWidget* root, const QString& reserved);

}  // namespace vessik::ui
