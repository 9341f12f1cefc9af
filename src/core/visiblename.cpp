#include "core/visiblename.h"

#include "core/safefile.h"

namespace marlow2 {

namespace {

QString withEllipsis(const QString &text)
{
    return textLeft(text, kMaxShownText - 1) + QChar(0x2026);
}

} // namespace

QString textLeft(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    qsizetype end = qMax<qsizetype>(0, max);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString shownText(const QString &text)
{
    return text.size() <= kMaxShownText ? text : withEllipsis(text);
}

QString visibleName(const QString &name)
{
    // Only the part that can be shown is looked at.
    const bool cut = name.size() > kMaxShownText;
    const QString head = cut ? textLeft(name, kMaxShownText) : name;
    if (hasNoControlChars(head))
        return cut ? withEllipsis(head) : head;
    QString out;
    for (const QChar c : head) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0');
        else
            out += c;
    }
    return cut || out.size() > kMaxShownText ? withEllipsis(out) : out;
}

QString controlCharacterMessage(const QString &name)
{
    return QStringLiteral("The filename ( ") + visibleName(name)
        + QStringLiteral(" ) holds a control character, so it is left out.");
}

QString controlCharacterReason()
{
    return QStringLiteral("the name holds a control character");
}

QString controlCharacterEntry(const QString &name)
{
    return visibleName(name) + QStringLiteral(": ") + controlCharacterReason();
}

} // namespace marlow2
