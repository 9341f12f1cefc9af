/*
 * Prints a picture through a function looked up by name in a separate module, or draws it into an
 * in-memory A4 PDF. Both outputs use drawPrintedPicture, so they place the picture alike.
 */
#include "datalog/chartprinting.h"

#include "ui/modules.h"

#include <QBuffer>
#include <QPdfWriter>

namespace marlow2 {

PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog)
{
    using Print = int (*)(const QImage &, QWidget *, const PrintDialog &);
    // A null function, whether the module or the symbol is missing, is reported as Failed.
    const auto print = reinterpret_cast<Print>(modules::function("marlow2_print", "marlow2_printPicture"));
    if (!print)
        return PrintResult::Failed;
    // The module's int is cast straight to PrintResult, so both sides must keep the enum's order.
    return PrintResult(print(picture, parent, dialog));
}

QByteArray pictureAsPdf(const QImage &picture)
{
    // At 1200 dots per inch a screen pixel takes 1200 / 96 = 12.5 dots, unless the page is too
    // narrow for that.
    constexpr int resolution = 1200; // a printer's high resolution
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        writer.setCreator(QStringLiteral("Marlow 2"));
        drawn = drawPrintedPicture(writer, picture, writer.pageLayout().paintRectPixels(resolution), resolution);
    }
    // A failed drawing gives an empty array, never part of a PDF.
    return drawn ? pdf : QByteArray();
}

} // namespace marlow2
