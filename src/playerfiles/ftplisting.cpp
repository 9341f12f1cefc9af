/*
 * Turns the raw bytes of an FTP control connection and of LIST replies into values, with no
 * sockets involved. ReplyReader keeps bytes given to add(); read() cuts them into lines and joins
 * a "code-" … "code " run into one FTPResponse queued for next(). Past a bound it switches to an
 * error state and drops what it held until reset(). ListingReader walks a LIST reply line by line
 * under a time budget and passes each line to parseListLine, which picks the DOS parser when the
 * line starts with a digit and the Unix parser otherwise. The remaining functions take ports from
 * 227/229 replies and the folder from a 257 reply, and join or climb remote paths.
 */
#include "playerfiles/ftplisting.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cctype>
#include <climits>
#include <utility>

namespace marlow2 {

// Builds a new listing with the same Path and the kept entries in server order; "." and ".." never
// reach here, as parseListLine drops them.
FTPListing FTPListing::VisibleFiles() const
{
    QList<FTPListItem> visible;
    for (const FTPListItem &item : m_items)
        if (!item.Name.startsWith(QLatin1Char('.')))
            visible.append(item);
    return FTPListing(Path, visible);
}

namespace ftp {

// ---- replies ----

void ReplyReader::add(const QByteArray &bytes)
{
    // Once the state is an error, bytes are dropped, so the buffer cannot grow while the caller
    // waits for reset().
    if (m_state == State::Reading)
        m_buffer.append(bytes);
}

ReplyReader::State ReplyReader::read(int maxLines)
{
    // Stops at maxLines, at an error state, or when no complete line remains; ignored noise lines
    // count toward maxLines too.
    for (int lines = 0; m_state == State::Reading && lines < maxLines; ++lines) {
        // m_start is an offset into m_buffer, so consumed lines are not removed one by one; the
        // buffer is compacted once after the loop.
        const qsizetype end = m_buffer.indexOf('\n', m_start);
        if (end < 0)
            break;
        QByteArray line = m_buffer.mid(m_start, end - m_start);
        m_start = end + 1;
        ++m_linesRead;
        if (line.endsWith('\r'))
            line.chop(1);
        // The length is checked after the CR is dropped, so a line of exactly maxReplyLine bytes
        // followed by CR LF is still taken.
        if (line.size() > maxReplyLine) {
            m_state = State::LineTooLong;
            break;
        }
        const QString text = QString::fromUtf8(line);
        // A code is three digits followed by nothing, a blank or "-"; "2000 x" or "12 x" have no
        // code and give code 0.
        const bool hasCode = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2])) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        const int code = hasCode ? line.left(3).toInt() : 0;
        if (m_multiCode == 0) {
            // A line such as "123-text" opens a multi-line reply; its first line is kept and its
            // bytes start the count against maxReplyBytes.
            if (hasCode && line.size() > 3 && line[3] == '-') {
                m_multiCode = code;
                m_lines = QStringList { text };
                m_replyBytes = line.size();
                continue;
            }
            if (hasCode)
                m_ready.append({ code, text, QStringList { text } });
            // a line with no code outside a multi-line reply is noise; ignore it
            continue;
        }
        // inside a multi-line reply: it ends at the line "<same code> ..."
        m_replyBytes += line.size();
        // Checked before the line is appended, so a reply never holds more than maxReplyLines
        // lines; the byte count leaves out line ends.
        if (m_lines.size() >= maxReplyLines || m_replyBytes > maxReplyBytes) {
            m_state = State::ReplyTooLong;
            break;
        }
        m_lines.append(text);
        // Only the same code followed by a blank or the line's end closes the reply; "123-" lines
        // and other codes inside it stay as text. Example: "211-Features", " UTF8", "211 End" give
        // Code 211, Text "211-Features" and three Lines.
        if (hasCode && code == m_multiCode && (line.size() == 3 || line[3] == ' ')) {
            const QString first = m_lines.first();
            // std::exchange hands the collected lines over and leaves m_lines empty for the next
            // reply.
            m_ready.append({ code, first, std::exchange(m_lines, {}) });
            m_multiCode = 0;
            m_replyBytes = 0;
        }
    }
    // What was read goes; a line still under way may be no longer than a line may be.
    m_buffer.remove(0, m_start);
    m_start = 0;
    // A partial line with no LF that already exceeds maxReplyLine can never become acceptable, so
    // it fails now. The check applies only when no complete line waits, because a complete line
    // left over by maxLines is judged at the next read.
    if (m_state == State::Reading && waiting() > maxReplyLine && !lineWaiting())
        m_state = State::LineTooLong;
    // On any error the buffer and the partial reply are dropped; replies already in m_ready can
    // still be taken from next().
    if (m_state != State::Reading) {
        m_buffer.clear();
        m_start = 0;
        m_lines.clear();
    }
    return m_state;
}

bool ReplyReader::feed(const QByteArray &bytes)
{
    add(bytes);
    // read(INT_MAX) takes every complete line in one pass unless a bound is passed.
    while (read(INT_MAX) == State::Reading && lineWaiting()) { }
    return m_state == State::Reading;
}

std::optional<FTPResponse> ReplyReader::next()
{
    if (m_ready.isEmpty())
        return std::nullopt;
    return m_ready.takeFirst();
}

// m_linesRead is left as it is, so it keeps counting across resets.
void ReplyReader::reset()
{
    m_buffer.clear();
    m_start = 0;
    m_ready.clear();
    m_multiCode = 0;
    m_lines.clear();
    m_replyBytes = 0;
    m_state = State::Reading;
}

// ---- listings ----

namespace {

// Compares case-insensitively with the English three-letter month names and returns 1 to 12, or 0
// otherwise; the callers use 0 to tell that a field is not a date.
int monthOf(const QByteArray &name)
{
    static const char *const months[]
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    const QByteArray lower = name.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == months[i])
            return i + 1;
    return 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits off the first count blank-separated fields; end is where the last of them ends.
bool splitFields(const QByteArray &line, int count, QList<QByteArray> &fields, qsizetype &end)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    fields.clear();
    // Each pass skips blanks and takes the next run of non-blanks; a line with fewer than count
    // fields gives false and leaves end unset.
    while (fields.size() < count) {
        while (i < n && isBlank(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(line[i]))
            ++i;
        if (start == i)
            return false;
        fields.append(line.mid(start, i - start));
    }
    end = i;
    return true;
}

// The name that follows the fields, which end at end: the line's own bytes after blanks
// separators of them (the name keeps any blank of its own, before, inside or after it).
// None when the line has no name.
std::optional<QByteArray> nameAfter(const QByteArray &line, qsizetype end, qsizetype separators)
{
    // Needs at least one byte after the separators, so a line that ends with its fields has no
    // name; every separator byte must be a blank.
    if (end + separators >= line.size())
        return std::nullopt;
    for (qsizetype i = end; i < end + separators; ++i)
        if (!isBlank(line[i]))
            return std::nullopt;
    return line.mid(end + separators);
}

bool allDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!std::isdigit(uchar(c)))
            return false;
    return true;
}

std::optional<FTPListItem> parseUnix(const QByteArray &line, const QDateTime &now)
{
    // parseListLine passes only non-empty lines, so line[0] exists. "total 12" starts with 't' and
    // is rejected here.
    const char type = line[0];
    if (!QByteArray("-dlbcps").contains(type))
        return std::nullopt;
    if (line.size() < 10)
        return std::nullopt;
    QList<QByteArray> f;
    qsizetype end = 0;
    // mode links owner group size month day time-or-year name; some servers omit the group.
    // The name is what follows the time or year and the one blank after it, as it stands:
    // " T5.jpg" is a name of its own, not T5.jpg.
    int sizeIndex = 4;
    // The layout with a group is tried first. For "-rw-r--r-- 1 u g 512 Mar 3 2020 a b", field 4
    // is "512" and field 5 is "Mar", and the name is "a b". For "-rw-r--r-- 1 u 512 Mar 3 2020 a",
    // field 4 is "Mar", so the seven-field layout is tried.
    const bool withGroup = splitFields(line, 8, f, end) && allDigits(f[4]) && monthOf(f[5]) != 0;
    if (!withGroup) {
        sizeIndex = 3;
        if (!splitFields(line, 7, f, end) || !allDigits(f[3]) || monthOf(f[4]) == 0)
            return std::nullopt;
    }
    const std::optional<QByteArray> listedName = nameAfter(line, end, 1);
    if (!listedName)
        return std::nullopt;
    QByteArray name = *listedName;
    const int month = monthOf(f[sizeIndex + 1]);
    const int day = f[sizeIndex + 2].toInt();
    const QByteArray &yt = f[sizeIndex + 3];
    int year = now.date().year();
    QTime time(0, 0);
    if (yt.contains(':')) {
        // "H:mm" takes one- or two-digit hours; a time such as "25:00" rejects the line.
        time = QTime::fromString(QString::fromLatin1(yt), QStringLiteral("H:mm"));
        if (!time.isValid())
            return std::nullopt;
        // no year: the latest date not far in the future
        if (QDate(year, month, day) > now.date().addDays(1))
            --year;
    } else {
        if (!allDigits(yt))
            return std::nullopt;
        year = yt.toInt();
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    FTPListItem item;
    // The other types (b, c, p, s) leave all three flags false.
    item.IsLink = type == 'l';
    item.IsDirectory = type == 'd';
    item.IsFile = type == '-';
    if (item.IsLink) {
        // Cuts at the first " -> ", so "lib -> usr/lib" gives the name "lib".
        const qsizetype arrow = name.indexOf(" -> ");
        if (arrow >= 0)
            name.truncate(arrow);
    }
    item.Name = QString::fromUtf8(name);
    item.Size = f[sizeIndex].toDouble();
    item.LastModified = QDateTime(date, time);
    return item;
}

std::optional<FTPListItem> parseDos(const QByteArray &line)
{
    QList<QByteArray> f;
    qsizetype end = 0;
    if (!splitFields(line, 3, f, end))
        return std::nullopt;
    static const QRegularExpression dateRe(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})$"));
    static const QRegularExpression timeRe(QStringLiteral("^(\\d{1,2}):(\\d{2})([AaPp][Mm])?$"));
    const auto dm = dateRe.match(QString::fromLatin1(f[0]));
    const auto tm = timeRe.match(QString::fromLatin1(f[1]));
    if (!dm.hasMatch() || !tm.hasMatch())
        return std::nullopt;
    int year = dm.captured(3).toInt();
    if (dm.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    const QDate date(year, dm.captured(1).toInt(), dm.captured(2).toInt());
    int hour = tm.captured(1).toInt();
    const QString ampm = tm.captured(3).toLower();
    // "12:05AM" becomes 00:05 and "1:05PM" becomes 13:05; without AM or PM the hour stands as
    // written.
    if (ampm == QLatin1String("pm") && hour < 12)
        hour += 12;
    if (ampm == QLatin1String("am") && hour == 12)
        hour = 0;
    const QTime time(hour, tm.captured(2).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    FTPListItem item;
    // A file's name follows its size and one blank. A folder's name follows "<DIR>" in a field
    // as wide as the sizes' column, ten blanks after it where the name stands in the column
    // of the files' names; where fewer follow, the name begins after all of them.
    qsizetype separators = 1;
    if (f[2].toUpper() == "<DIR>") {
        item.IsDirectory = true;
        constexpr qsizetype kDirPadding = 10;
        qsizetype blanks = 0;
        while (end + blanks < line.size() && isBlank(line[end + blanks]))
            ++blanks;
        // Example: "<DIR>" followed by eleven blanks and then "x" gives separators 10 and the name
        // " x"; with three blanks before "x", the name "x" starts after all three.
        separators = blanks >= kDirPadding ? kDirPadding : blanks;
    } else if (allDigits(f[2])) {
        item.IsFile = true;
        item.Size = f[2].toDouble();
    } else {
        return std::nullopt;
    }
    const std::optional<QByteArray> name = nameAfter(line, end, separators);
    if (!name)
        return std::nullopt;
    item.Name = QString::fromUtf8(*name);
    item.LastModified = QDateTime(date, time);
    return item;
}

} // namespace

std::optional<FTPListItem> parseListLine(
    const QByteArray &rawLine, const QString &folder, const QDateTime &now)
{
    QByteArray line = rawLine;
    // Strips every trailing CR and LF, so a line ended by CR LF parses like one ended by LF.
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    // A leading digit means a DOS date such as "01-31-24"; any other line goes to the Unix parser,
    // which rejects what it cannot read.
    std::optional<FTPListItem> item = std::isdigit(uchar(line[0])) ? parseDos(line) : parseUnix(line, now);
    if (!item || item->Name == QLatin1String(".") || item->Name == QLatin1String(".."))
        return std::nullopt;
    item->Path = joinRemote(folder, item->Name);
    return item;
}

FTPListing parseListing(const QByteArray &data, const QString &folder, const QDateTime &now)
{
    ListingReader reader(data, folder, now);
    // Runs slices of 1000 ms until the end; the result is the same as one pass, since only time
    // splits the work.
    while (!reader.read(1000)) { }
    return reader.take();
}

ListingReader::ListingReader(QByteArray data, const QString &folder, const QDateTime &now)
    : m_data(std::move(data))
    , m_folder(folder)
    , m_now(now)
{ }

// m_start persists between calls, so each call goes on where the last stopped; the result is false
// only when the budget ran out with lines left.
bool ListingReader::read(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    int lines = 0;
    while (m_start < m_data.size()) {
        // the clock is read every few lines only
        if (++lines % 64 == 0 && clock.elapsed() >= budgetMs)
            return false;
        qsizetype end = m_data.indexOf('\n', m_start);
        // A last line without LF runs to the end of the data; m_start then goes one past the end,
        // which ends the loop.
        if (end < 0)
            end = m_data.size();
        if (auto item = parseListLine(m_data.mid(m_start, end - m_start), m_folder, m_now))
            m_items.append(std::move(*item));
        m_start = end + 1;
    }
    return true;
}

// ---- passive replies ----

std::optional<quint16> parsePasvPort(const QString &replyText)
{
    static const QRegularExpression re(QStringLiteral(
        "(\\d{1,3}),\\s*(\\d{1,3}),\\s*(\\d{1,3}),\\s*(\\d{1,3}),\\s*(\\d{1,3}),\\s*(\\d{1,3})"));
    // Skips "227 ". Only the last two of the six numbers are used: port = p1 * 256 + p2, so
    // "(10,0,0,1,19,137)" gives 19 * 256 + 137 = 4999; port 0 is refused.
    const auto m = re.match(replyText.mid(4));
    if (!m.hasMatch())
        return std::nullopt;
    const int p1 = m.captured(5).toInt(), p2 = m.captured(6).toInt();
    if (p1 > 255 || p2 > 255)
        return std::nullopt;
    const int port = p1 * 256 + p2;
    if (port < 1)
        return std::nullopt;
    return quint16(port);
}

std::optional<quint16> parseEpsvPort(const QString &replyText)
{
    // Matches "(", three copies of one delimiter, the port, that delimiter again and ")";
    // "(|||6446|)" gives 6446, and the delimiter need not be "|".
    static const QRegularExpression re(QStringLiteral("\\((.)\\1\\1(\\d{1,5})\\1\\)"));
    const auto m = re.match(replyText);
    if (!m.hasMatch())
        return std::nullopt;
    const int port = m.captured(2).toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// ---- paths ----

QString joinRemote(const QString &folder, const QString &name)
{
    // An empty folder gives the name unchanged, which is a relative path.
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString parsePwd(const QString &replyText)
{
    // The text starts after the first quote; with no closing quote the result is "", even if
    // characters were collected.
    const qsizetype open = replyText.indexOf(QLatin1Char('"'));
    if (open < 0)
        return {};
    QString out;
    for (qsizetype i = open + 1; i < replyText.size(); ++i) {
        const QChar c = replyText[i];
        if (c == QLatin1Char('"')) {
            if (i + 1 < replyText.size() && replyText[i + 1] == QLatin1Char('"')) {
                out += c;
                ++i;
                continue;
            }
            return out;
        }
        out += c;
    }
    return {};
}

QString ParentDirectory(const QString &path, const QString &base)
{
    QString p = path;
    // A lone "/" is kept as it is, so it reaches the check below and gives base.
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || p == QLatin1String("/"))
        return base;
    // Example: "/media/" becomes "/media", whose slash is at 0, so the result is "/". "a/b" gives
    // "a", which is relative, so with base "/srv" it becomes "/srv/a".
    QString parent = slash == 0 ? QStringLiteral("/") : p.left(slash);
    if (!parent.startsWith(QLatin1Char('/')))
        parent = joinRemote(base, parent);
    return parent;
}

} // namespace ftp
} // namespace marlow2
