#pragma once

// Printing a picture (the datalog chart) on a printer the operator chooses, or into a PDF
// file. The printer side lives in a module of its own (libmarlow2_print.so, linked with Qt's
// printing library), loaded at the first print: the program does not start with that
// library. A PDF file is made without it, in memory, and saved by the caller as every other
// file is.

#include <QByteArray>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>

#include <functional>

class QPrinter;
class QWidget;

namespace marlow2 {

// How the printer is asked for: true prints on the printer as the dialog set it up. None:
// the standard printer dialog, modal to the parent, which offers no printing to a file.
using PrintDialog = std::function<bool(QPrinter &)>;

enum class PrintResult { Cancelled, Printed, Failed };

// Prints picture at (20, 20), a screen pixel to a point of 1/96 inch, made smaller when
// the page is narrower. Failed also when the printing module cannot be loaded.
PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog);

// A PDF file of one page (A4, portrait) with picture on it as printPicture() puts it on a
// printer's page. Nothing here touches a file.
QByteArray pictureAsPdf(const QImage &picture);

// Draws picture on device, whose paintable page is page at resolution dots per inch, as
// both of the above do.
inline bool drawPrintedPicture(QPaintDevice &device, const QImage &picture, const QRectF &page, int resolution)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSize size = picture.size();
    double scale = resolution / 96.0;
    if (!size.isEmpty())
        scale = qMin(scale, qMin(page.width() / (size.width() + 40), page.height() / (size.height() + 40)));
    painter.scale(scale, scale);
    painter.drawImage(QPointF(20, 20), picture);
    return painter.end();
}

} // namespace marlow2
