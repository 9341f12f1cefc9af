// The printing module (libmarlow2_print.so): printPicture() of datalog/chartprinting.h
// over Qt's printing library, which the program itself does not link.

#include "datalog/chartprinting.h"

#include <QPrintDialog>
#include <QPrinter>

extern "C" Q_DECL_EXPORT int marlow2_printPicture(
    const QImage &picture, QWidget *parent, const marlow2::PrintDialog &dialog)
{
    using marlow2::PrintResult;
    QPrinter printer(QPrinter::HighResolution);
    bool chosen = false;
    if (dialog) {
        chosen = dialog(printer);
    } else {
        // A printer is chosen here, never a file: the dialog's own printing to a file would
        // check its file, and browse for it in the toolkit's file dialog, on the window's
        // thread. A PDF file is made by the program itself (pictureAsPdf).
        QPrintDialog printDialog(&printer, parent);
        printDialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        chosen = printDialog.exec() == QDialog::Accepted;
    }
    if (!chosen)
        return int(PrintResult::Cancelled);
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return int(PrintResult::Failed); // no printer to print on: never a file of the toolkit's
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    return int(marlow2::drawPrintedPicture(printer, picture, page, printer.resolution()) ? PrintResult::Printed
                                                                                        : PrintResult::Failed);
}
