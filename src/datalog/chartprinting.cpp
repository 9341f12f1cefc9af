#include "datalog/chartprinting.h"

#include "core/safefile.h"
#include "core/visiblename.h"
#include "ui/modules.h"

#include <QFileInfo>

namespace marlow2 {

PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog, QString *error)
{
    using Print = int (*)(const QImage &, QWidget *, const PrintDialog &, PrintedPdf *);
    const auto print = reinterpret_cast<Print>(modules::function("marlow2_print", "marlow2_printPicture"));
    if (!print)
        return PrintResult::Failed;
    PrintedPdf pdf;
    const auto result = PrintResult(print(picture, parent, dialog, &pdf));
    if (result != PrintResult::Printed || pdf.path.isEmpty())
        return result;
    QString reason;
    if (writeFileAtomically(pdf.path, pdf.bytes, &reason))
        return PrintResult::Printed;
    if (error)
        *error = visibleName(QFileInfo(pdf.path).fileName()) + QStringLiteral(": ") + reason;
    return PrintResult::Failed;
}

} // namespace marlow2
