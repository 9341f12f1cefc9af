/*
 * Derives a widget's font at a pixel size and weight, keeping its other attributes; setPixelFont
 * gives the widget that font.
 */
#include "ui/fonts.h"

#include <QWidget>

namespace marlow2 {

QFont pixelFont(const QWidget *widget, int pixelSize, bool bold)
{
    QFont font = widget->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void setPixelFont(QWidget *widget, int pixelSize, bool bold)
{
    widget->setFont(pixelFont(widget, pixelSize, bold));
}

} // namespace marlow2
