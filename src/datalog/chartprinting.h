#pragma once

// Printing a picture (the datalog chart) on a printer the operator chooses. The printing
// itself lives in a module of its own (libmarlow2_print.so, linked with Qt's printing
// library), loaded at the first print: the program does not start with that library.

#include <functional>

class QImage;
class QPrinter;
class QWidget;

namespace marlow2 {

// How the printer is asked for: true prints on the printer as the dialog set it up. None:
// the standard print dialog, window-modal to the parent.
using PrintDialog = std::function<bool(QPrinter &)>;

enum class PrintResult { Cancelled, Printed, Failed };

// Prints picture at (20, 20), a screen pixel to a point of 1/96 inch, made smaller when
// the page is narrower. Failed also when the printing module cannot be loaded.
PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog);

} // namespace marlow2
