#include "ui/digitmask.h"

#include <QApplication>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace marlow2 {

namespace {

class TypingLimit : public QValidator
{
public:
    TypingLimit(QLineEdit *field, int maxChars, bool digitsOnly)
        : QValidator(field)
        , m_field(field)
        , m_max(maxChars)
        , m_digitsOnly(digitsOnly)
        , m_length(int(field->text().size()))
    {
        // The length before an edit: the field validates its text after the edit.
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_length = int(text.size()); });
    }

    State validate(QString &input, int &) const override
    {
        // A text that code sets leaves the field unmodified: it is taken whole (and counts
        // as valid, so that the next key that would break the rules is refused).
        if (!m_field->isModified())
            return Acceptable;
        if (m_digitsOnly
            && !std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return Invalid;
        return input.size() <= m_max || input.size() <= m_length ? Acceptable : Invalid;
    }

private:
    QLineEdit *m_field; // the validator's parent
    int m_max;
    bool m_digitsOnly;
    int m_length;
};

} // namespace

void setDigitMask(QLineEdit *field, int maxDigits)
{
    field->setValidator(new TypingLimit(field, maxDigits, true));
}

void setTypingLimit(QLineEdit *field, int maxChars)
{
    field->setValidator(new TypingLimit(field, maxChars, false));
}

bool typingInProgress(const QLineEdit *field)
{
    return field->isModified();
}

void whenTypingFinished(QLineEdit *field, QObject *context, std::function<void()> finished)
{
    QObject::connect(field, &QLineEdit::editingFinished, context, [field, finished = std::move(finished)] {
        if (!typingInProgress(field))
            return; // the focus passed through a text the program set, or the typing ended before
        field->setModified(false);
        finished();
    });
}

void finishTypingInFocusField()
{
    if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        Q_EMIT field->editingFinished();
}

} // namespace marlow2
