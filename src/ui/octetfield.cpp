#include "ui/octetfield.h"

#include "core/textnumber.h"
#include "ui/digitmask.h"
#include "ui/dialogs.h"

#include <QKeyEvent>

namespace marlow2 {

namespace {

constexpr int kOctetDigits = 3;

// The range check on a key's release: the message when the text's number is above 255.
QString octetRangeMessage(const QString &text)
{
    return leadingNumber(text) > 255 ? QStringLiteral("Out of range. Must be between 0 and 255.") : QString();
}

} // namespace

OctetField::OctetField(QWidget *parent)
    : QLineEdit(parent)
{
    setDigitMask(this, kOctetDigits);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void OctetField::linkAddress(const QList<OctetField *> &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        fields[i]->setPreviousField(i > 0 ? fields[i - 1] : nullptr);
        fields[i]->setNextField(i + 1 < fields.size() ? fields[i + 1] : nullptr);
    }
}

void OctetField::keyPressEvent(QKeyEvent *event)
{
    if (event->text() == QLatin1String(".") && m_next) {
        m_next->setFocus(Qt::OtherFocusReason);
        m_next->selectAll();
    }
    // Tested on the text before the backspace acts: the backspace that deletes the last
    // digit stays here, the next one moves back.
    if (event->key() == Qt::Key_Backspace && text().isEmpty() && m_previous)
        m_previous->setFocus(Qt::OtherFocusReason);
    QLineEdit::keyPressEvent(event);
}

void OctetField::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    const QString message = octetRangeMessage(text());
    if (message.isEmpty())
        return;
    Dialogs::instance().message(window(), message);
    clear();
}

} // namespace marlow2
