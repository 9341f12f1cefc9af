#include "ui/digitmask.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace marlow2 {

void setDigitMask(QLineEdit *field, int maxDigits)
{
    const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(maxDigits));
    field->setValidator(new QRegularExpressionValidator(digits, field));
}

} // namespace marlow2
