#include "datalog/chartprinting.h"

#include "ui/modules.h"

namespace marlow2 {

PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog, PrintedPdf *pdf)
{
    using Print = int (*)(const QImage &, QWidget *, const PrintDialog &, PrintedPdf *);
    const auto print = reinterpret_cast<Print>(modules::function("marlow2_print", "marlow2_printPicture"));
    if (!print)
        return PrintResult::Failed;
    *pdf = PrintedPdf();
    return PrintResult(print(picture, parent, dialog, pdf));
}

} // namespace marlow2
