#pragma once

// Font sizes of the program's layout are given in 72-dpi points, which are pixels here.

#include <QFont>

class QWidget;

namespace marlow2 {

// widget's font at pixelSize (its own size when pixelSize is 0 or less), bold or not.
QFont pixelFont(const QWidget *widget, int pixelSize, bool bold = false);

// Gives widget that font.
void setPixelFont(QWidget *widget, int pixelSize, bool bold = false);

} // namespace marlow2
