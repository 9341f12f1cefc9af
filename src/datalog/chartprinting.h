#pragma once

// Printing a picture (the datalog chart) on a printer the operator chooses. The printing
// itself lives in a module of its own (libmarlow2_print.so, linked with Qt's printing
// library), loaded at the first print: the program does not start with that library.

#include <QByteArray>
#include <QString>

#include <functional>

class QImage;
class QPrinter;
class QWidget;

namespace marlow2 {

// How the printer is asked for: true prints on the printer as the dialog set it up. None:
// the standard print dialog, window-modal to the parent.
using PrintDialog = std::function<bool(QPrinter &)>;

enum class PrintResult { Cancelled, Printed, Failed };

// A print to a PDF file: the file's path and the PDF made in memory, for the caller to save.
struct PrintedPdf
{
    QString path;
    QByteArray bytes;
};

// Prints picture at (20, 20), a screen pixel to a point of 1/96 inch, made smaller when
// the page is narrower. Failed also when the printing module cannot be loaded. A print to
// a PDF file is made in memory and handed to the caller in pdf (its path not empty) to be
// saved as every other file is: the file replaced only once the whole of it is on the
// medium, the old one kept when it cannot be. Nothing here touches that file's medium.
PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog, PrintedPdf *pdf);

} // namespace marlow2
