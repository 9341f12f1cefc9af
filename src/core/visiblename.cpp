#include "core/visiblename.h"

#include "core/safefile.h"

namespace marlow2 {

QString visibleName(const QString &name)
{
    if (hasNoControlChars(name))
        return name;
    QString out;
    for (const QChar c : name) {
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
    return out;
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
