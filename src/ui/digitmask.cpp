#include "ui/digitmask.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace marlow2 {

namespace {

class TypingLimit : public QValidator
{
public:
    TypingLimit(QLineEdit *field, int maxChars)
        : QValidator(field)
        , m_field(field)
        , m_max(maxChars)
        , m_length(int(field->text().size()))
    {
        // The length before an edit: the field validates its text after the edit.
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_length = int(text.size()); });
    }

    State validate(QString &input, int &) const override
    {
        // The operator types into the field that has the focus; a text that code sets
        // elsewhere is taken whole (and must count as valid, or the next key that makes it
        // longer would not be refused).
        if (input.size() <= m_max || input.size() <= m_length || !m_field->hasFocus())
            return Acceptable;
        return Invalid;
    }

private:
    QLineEdit *m_field; // the validator's parent
    int m_max;
    int m_length;
};

} // namespace

void setDigitMask(QLineEdit *field, int maxDigits)
{
    const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(maxDigits));
    field->setValidator(new QRegularExpressionValidator(digits, field));
}

void setTypingLimit(QLineEdit *field, int maxChars)
{
    field->setValidator(new TypingLimit(field, maxChars));
}

} // namespace marlow2
