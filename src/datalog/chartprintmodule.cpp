// The printing module (libmarlow2_print.so): printPicture() of datalog/chartprinting.h
// over Qt's printing library, which the program itself does not link.

#include "datalog/chartprinting.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

extern "C" Q_DECL_EXPORT int marlow2_printPicture(
    const QImage &picture, QWidget *parent, const marlow2::PrintDialog &dialog)
{
    using marlow2::PrintResult;
    QPrinter printer(QPrinter::HighResolution);
    const bool chosen = dialog ? dialog(printer) : QPrintDialog(&printer, parent).exec() == QDialog::Accepted;
    if (!chosen)
        return int(PrintResult::Cancelled);
    QPainter painter;
    if (!painter.begin(&printer))
        return int(PrintResult::Failed);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSize size = picture.size();
    double scale = printer.resolution() / 96.0;
    if (!size.isEmpty())
        scale = qMin(scale, qMin(page.width() / (size.width() + 40), page.height() / (size.height() + 40)));
    painter.scale(scale, scale);
    painter.drawImage(QPointF(20, 20), picture);
    return int(painter.end() ? PrintResult::Printed : PrintResult::Failed);
}
