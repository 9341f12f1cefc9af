/*
 * Turns a text from outside into the form in which it is shown. Overlong text is cut with an
 * ellipsis, control characters and direction controls are written out as escapes, and text holding
 * right-to-left characters is marked so that it cannot reorder its line. visibleName cuts,
 * escapes, cuts again if escaping lengthened the text, and then isolates it. visibleLine escapes
 * and marks without cutting. The refusal texts show their names through visibleName.
 */
#include "core/visiblename.h"

#include "core/safefile.h"

namespace marlow2 {

namespace {

QString withEllipsis(const QString &text)
{
    // 1023 characters and U+2026 make 1024; one fewer when textLeft drops a high surrogate.
    return textLeft(text, kMaxShownText - 1) + QChar(0x2026);
}

} // namespace

QString textLeft(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    // A negative max gives the empty text.
    qsizetype end = qMax<qsizetype>(0, max);
    // Keeping a high surrogate whose low half is cut off would leave a lone surrogate, so it goes
    // too and the result is one shorter than max.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString shownText(const QString &text)
{
    return text.size() <= kMaxShownText ? text : withEllipsis(text);
}

bool isDirectionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

namespace {

QString directionControlText(char16_t c)
{
    // 0x202E gives "<U+202E>"; the number is padded to four upper-case hex digits.
    return QStringLiteral("<U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u'>';
}

// True when text holds a character written right to left, or a number that follows them.
bool holdsRightToLeft(const QString &text)
{
    // toUcs4 joins surrogate pairs, so a character beyond the BMP is judged by its whole code
    // point.
    for (const char32_t c : QStringView(text).toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString directionControlsShown(const QString &text)
{
    // The text is scanned first so that one without direction controls comes back as it is, with
    // nothing copied.
    qsizetype first = 0;
    while (first < text.size() && !isDirectionControl(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString out = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (isDirectionControl(u))
            out += directionControlText(u);
        else
            out += text.at(i);
    }
    return out;
}

namespace {

// text with each control character and direction control written out; *escaped tells
// whether any was.
QString writtenOut(const QString &text, bool *escaped)
{
    QString out;
    *escaped = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The loop runs over UTF-16 units; surrogate halves are above 0x20 and pass through
        // unchanged.
        if (u >= 0x20 && u != 0x7F && !isDirectionControl(u)) {
            out += c;
            continue;
        }
        *escaped = true;
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0');
        else
            out += directionControlText(u);
    }
    return out;
}

} // namespace

QString visibleName(const QString &name)
{
    // Only the part that can be shown is looked at.
    const bool cut = name.size() > kMaxShownText;
    bool escaped = false;
    // Cutting before escaping keeps the escaping to at most kMaxShownText characters, however long
    // the name is.
    QString out = writtenOut(cut ? textLeft(name, kMaxShownText) : name, &escaped);
    // A name that was cut always gets the ellipsis; an uncut one gets it only when its escapes
    // grew it past the limit (1020 characters with 10 tabs become 1030, so it is cut to 1023 and
    // the ellipsis).
    if (cut || (escaped && out.size() > kMaxShownText))
        out = withEllipsis(out);
    // The escaped text is tested, so a name whose only right-to-left trait was a written-out
    // direction control stands as it is.
    if (!holdsRightToLeft(out))
        return out;
    return QChar(0x200E) + (QChar(0x2068) + out) + QChar(0x2069);
}

QString visibleLine(const QString &text)
{
    bool escaped = false;
    const QString out = writtenOut(text, &escaped);
    // Only the mark, with no isolate: the line is shown whole, with nothing after it to protect.
    return holdsRightToLeft(out) ? QChar(0x200E) + out : out;
}

QString refusedNameReason(const QString &name)
{
    return hasNoControlChars(name) ? QStringLiteral("the name is not a plain file name") : controlCharacterReason();
}

QString refusedNameEntry(const QString &what, const QString &name)
{
    // what is what is shown, while the reason is judged on name, which may be only the last part
    // of what.
    return visibleName(what) + QStringLiteral(": ") + refusedNameReason(name);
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
