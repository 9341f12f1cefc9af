#include "playerfiles/serverholds.h"

#include "core/visiblename.h"

namespace marlow2::ftp {

namespace {

// The size a 213 reply gives.
std::optional<qint64> sizeOf(const FTPResponse &reply)
{
    if (reply.Code != 213)
        return std::nullopt;
    bool ok = false;
    const qint64 size = reply.Text.mid(4).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? std::optional<qint64>(size) : std::nullopt;
}

// The size held against the bytes sent (or, for a download, received).
Holding againstSent(qint64 held, qint64 sent, Asked asked)
{
    if (held == sent)
        return { Held::Whole, {} };
    if (asked == Asked::Retrieved)
        return { sent < held ? Held::InPart : Held::NotConfirmed,
            QStringLiteral("received %1 of %2 bytes").arg(sent).arg(held) };
    if (held < sent)
        return { Held::InPart, QStringLiteral("%1 of %2 bytes were stored").arg(held).arg(sent) };
    return { Held::NotConfirmed,
        QStringLiteral("the server holds %1 bytes, %2 were sent").arg(held).arg(sent) };
}

} // namespace

bool toldSize(const FTPResponse &reply)
{
    return sizeOf(reply).has_value();
}

Holding heldBySize(const FTPResponse &reply, Asked asked, qint64 sent)
{
    const std::optional<qint64> size = sizeOf(reply);
    // A 213 reply gave a size, one that is no number of bytes.
    const QString noSize = (reply.Code == 213 ? QStringLiteral("the server gave a size that cannot be used: ")
                                              : QStringLiteral("the server gave no size for it: "))
        + visibleName(reply.Text);
    // 500 and 502: the command is not understood or not built, which says nothing of the file.
    if (reply.Code == 500 || reply.Code == 502)
        return { Held::Unasked, noSize };
    if (asked == Asked::Deleted) {
        // 550: the file is not there (no other answer shows that it went).
        if (reply.Code == 550)
            return { Held::Absent, {} };
        return { Held::InPart, {} };
    }
    if (!size)
        return { Held::NotConfirmed, noSize };
    return againstSent(*size, sent, asked);
}

Holding heldByListing(bool listed, const ListedFiles::Shown &shown, Asked asked, qint64 sent)
{
    if (asked == Asked::Deleted)
        return listed && !shown.present ? Holding { Held::Absent, {} } : Holding { Held::InPart, {} };
    if (asked == Asked::Retrieved && (!listed || !shown.size))
        return { Held::NotConfirmed, QStringLiteral("the server tells no sizes, and no listing gave its size") };
    if (!listed)
        return { Held::NotConfirmed,
            QStringLiteral("the server tells no sizes, and its folder was not listed") };
    if (!shown.present)
        return { Held::NotConfirmed,
            QStringLiteral("the server tells no sizes, and the listing of its folder does not show it") };
    if (!shown.size)
        return { Held::NotConfirmed,
            QStringLiteral("the server tells no sizes, and the listing of its folder does not show it as "
                           "one file") };
    return againstSent(*shown.size, sent, asked);
}

ListedFiles::ListedFiles(const FTPListing &listing)
{
    for (const FTPListItem &item : listing.items())
        add(item.Name, item.IsFile && !item.IsLink ? std::optional<qint64>(qint64(item.Size)) : std::nullopt);
}

void ListedFiles::add(const QString &name, std::optional<qint64> fileSize)
{
    // A name listed twice tells of no one file, whatever sizes its entries give.
    if (m_names.contains(name))
        m_names.insert(name, std::nullopt);
    else
        m_names.insert(name, fileSize);
}

ListedFiles::Shown ListedFiles::of(const QString &name) const
{
    const auto at = m_names.constFind(name);
    if (at == m_names.cend())
        return {};
    return { true, *at };
}

Holding unaskedOfOne(const Holding &unasked)
{
    return unasked.held == Held::Unasked ? Holding { Held::NotConfirmed, unasked.why } : unasked;
}

QString removedAgain(const QString &why)
{
    // A sentence of its own: why may be the server's reply, which ends with a stop.
    return why + (why.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". "))
        + QStringLiteral("What was sent was removed again.");
}

} // namespace marlow2::ftp
