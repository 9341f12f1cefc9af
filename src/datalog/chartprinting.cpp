#include "datalog/chartprinting.h"

#include "ui/modules.h"

namespace marlow2 {

PrintResult printPicture(const QImage &picture, QWidget *parent, const PrintDialog &dialog)
{
    using Print = int (*)(const QImage &, QWidget *, const PrintDialog &);
    const auto print = reinterpret_cast<Print>(modules::function("marlow2_print", "marlow2_printPicture"));
    return print ? PrintResult(print(picture, parent, dialog)) : PrintResult::Failed;
}

} // namespace marlow2
