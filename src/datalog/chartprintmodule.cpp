// The printing module (libmarlow2_print.so): printPicture() of datalog/chartprinting.h
// over Qt's printing library, which the program itself does not link.

#include "datalog/chartprinting.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Draws picture on device, whose page is page at resolution dots per inch.
bool drawOn(QPaintDevice &device, const QImage &picture, const QRectF &page, int resolution)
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

} // namespace

extern "C" Q_DECL_EXPORT int marlow2_printPicture(
    const QImage &picture, QWidget *parent, const marlow2::PrintDialog &dialog, marlow2::PrintedPdf *pdf)
{
    using marlow2::PrintResult;
    QPrinter printer(QPrinter::HighResolution);
    const bool chosen = dialog ? dialog(printer) : QPrintDialog(&printer, parent).exec() == QDialog::Accepted;
    if (!chosen)
        return int(PrintResult::Cancelled);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return int(drawOn(printer, picture, page, printer.resolution()) ? PrintResult::Printed
                                                                        : PrintResult::Failed);

    // A PDF file: made in memory as the printer would make it, saved by the caller.
    QBuffer buffer(&pdf->bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion(printer.pdfVersion()));
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        drawn = drawOn(writer, picture, page, printer.resolution());
    }
    buffer.close();
    if (!drawn)
        return int(PrintResult::Failed);
    pdf->path = printer.outputFileName();
    return int(PrintResult::Printed);
}
