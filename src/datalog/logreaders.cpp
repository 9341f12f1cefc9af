#include "datalog/logreaders.h"

#include "core/bytes.h"
#include "datalog/linescan.h"

#include <QFile>
#include <QFileInfo>

#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;

namespace {

// Calls line(start, length) for each line of text; lines end at CR, LF or CR LF.
template<typename F> void forEachLine(const QString &text, F &&line)
{
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        line(start, i - start);
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(start, n - start);
}

// Appends to a list by writing into room made ahead, which is left unwritten until used (a
// quarter more whenever it runs out); finish() hands the list what was appended. A log's
// rows and plays are many and small.
template<typename T> class Filler
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit Filler(QList<T> &list, qsizetype expected = 0)
        : m_list(list)
    {
        allocate(qMax<qsizetype>(64, expected));
    }
    void append(const T &value)
    {
        if (m_count == m_capacity) [[unlikely]]
            allocate(m_count + m_count / 4);
        new (m_data + m_count++) T(value);
    }
    qsizetype size() const { return m_count; }
    const T &last() const { return m_data[m_count - 1]; }
    void finish()
    {
        m_room.size = m_count;
        m_list = QList<T>(std::move(m_room));
    }

private:
    // Room for capacity items, those appended so far moved into it.
    Q_NEVER_INLINE void allocate(qsizetype capacity)
    {
        QArrayDataPointer<T> room(QTypedArrayData<T>::allocate(capacity));
        Q_CHECK_PTR(room.data());
        if (m_count > 0)
            std::memcpy(static_cast<void *>(room.data()), m_data, size_t(m_count) * sizeof(T));
        m_room.swap(room);
        m_data = m_room.data();
        m_capacity = m_room.constAllocatedCapacity();
    }

    QList<T> &m_list;
    QArrayDataPointer<T> m_room;
    T *m_data = nullptr;
    qsizetype m_count = 0;
    qsizetype m_capacity = 0;
};

// Numbers the distinct writings of the plays' names, in order of first appearance, found
// by a hash of their characters: a play costs one hash of its name, read while it is at
// hand, and mostly one comparison, with a copy of the names kept together (a few
// kilobytes that stay in the cache, where the log's text is read once).
class NameIds
{
public:
    NameIds(const QString &source, QList<Span> &names)
        : m_source(source)
        , m_names(names)
        , m_slots(256)
    { }

    // The number of the name at span (0, 1, ... in the order of first appearance).
    int id(Span span)
    {
        const char16_t *name = QStringView(m_source).utf16() + span.start;
        const qsizetype n = span.length;
        const quint64 h = hash(name, n);
        const qsizetype mask = m_slots.size() - 1;
        for (qsizetype i = slotOf(h);; i = (i + 1) & mask) {
            Slot &slot = m_slots.data()[i];
            if (slot.id < 0) {
                slot = { h, int(m_names.size()), span.length, qsizetype(m_chars.size()) };
                m_chars.insert(m_chars.end(), name, name + n);
                m_names.append(span);
                if (m_names.size() * 2 > m_slots.size())
                    grow();
                return int(m_names.size() - 1);
            }
            if (slot.hash == h && slot.length == n && same(m_chars.data() + slot.offset, name, n))
                return slot.id;
        }
    }

private:
    struct Slot
    {
        quint64 hash = 0;
        int id = -1;
        qint32 length = 0;
        qsizetype offset = 0; // of the name's copy in m_chars
    };

    // Four characters from p.
    static quint64 load(const char16_t *p)
    {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Names are short: compared four characters at a time, without a call; the last four
    // of a name of four or more are read as one piece, whatever its length.
    static bool same(const char16_t *p, const char16_t *q, qsizetype n)
    {
        if (n < 4) {
            for (qsizetype i = 0; i < n; ++i)
                if (p[i] != q[i])
                    return false;
            return true;
        }
        for (qsizetype i = 0; i < n - 4; i += 4)
            if (load(p + i) != load(q + i))
                return false;
        return load(p + n - 4) == load(q + n - 4);
    }

    static quint64 hash(const char16_t *p, qsizetype n)
    {
        constexpr quint64 k = 0x9E3779B97F4A7C15ULL;
        quint64 h = quint64(n) * k;
        const auto mix = [&h](quint64 v) { h = (h ^ v) * k; };
        if (n < 4) {
            quint64 v = 0;
            for (qsizetype i = 0; i < n; ++i)
                v = (v << 16) | p[i];
            mix(v);
        } else {
            for (qsizetype i = 0; i < n - 4; i += 4)
                mix(load(p + i));
            mix(load(p + n - 4));
        }
        return h;
    }

    // A hash's first slot: its top bits, where each round of the hash mixes all it read.
    qsizetype slotOf(quint64 hash) const
    {
        return qsizetype(hash >> (64 - std::countr_zero(quint64(m_slots.size()))));
    }

    void grow()
    {
        QList<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const qsizetype mask = m_slots.size() - 1;
        for (const Slot &slot : std::as_const(old)) {
            if (slot.id < 0)
                continue;
            qsizetype i = slotOf(slot.hash);
            while (m_slots.at(i).id >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    const QString &m_source;
    QList<Span> &m_names;
    QList<Slot> m_slots;
    std::vector<char16_t> m_chars;
};

// About how many records text holds (lines with a comma), from those among its first
// 16,384 characters: the room made ahead for its rows and plays, which stays unwritten
// until used, so that a little too much costs only address space.
qsizetype expectedRecords(QStringView text)
{
    const QStringView sample = text.left(16384);
    if (sample.isEmpty())
        return 0;
    qsizetype records = 0;
    bool comma = false;
    for (const QChar c : sample) {
        if (c == u',') {
            comma = true;
        } else if (c == u'\n' || c == u'\r') {
            records += comma;
            comma = false;
        }
    }
    records += comma;
    return qsizetype(double(records) * double(text.size()) / double(sample.size()) * 1.1) + 64;
}

// Builds the rows of a log; positions are within the line that begins at lineStart.
// finish() before the log is handed on.
struct Builder
{
    LogContents &log;
    Filler<LogRow> rows;
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;

    explicit Builder(LogContents &contents, qsizetype expectedRows = 0)
        : log(contents)
        , rows(contents.rows, expectedRows)
    { }

    // [from, to) of the line, or an empty span when the bounds are missing or out of order.
    Span between(qsizetype from, qsizetype to) const
    {
        if (from < 0 || to < from)
            return {};
        return { qint32(lineStart + from), qint32(to - from) };
    }
    // At most count characters from position from (nothing when from is out of the line).
    Span mid(qsizetype from, qsizetype count = -1) const
    {
        if (from < 0 || from >= lineLength)
            return {};
        const qsizetype rest = lineLength - from;
        return { qint32(lineStart + from), qint32(count < 0 ? rest : qMin(count, rest)) };
    }
    void addRow(Span time, Span text, bool bold) { rows.append({ time, text, int(rows.size() + 1), bold }); }
    void addSummary(Span time, Span text) { log.summary.append({ time, text, rows.last().number, false }); }
    void addHighlight(int kind) { log.highlights.append({ int(rows.size() - 1), kind }); }
    void finish() { rows.finish(); }
};

Span trimmed(const QString &source, Span span)
{
    // Mostly a name begins and ends with a visible ASCII character.
    const auto visible = [](char16_t c) { return c > u' ' && c < 0x7f; };
    const char16_t *chars = QStringView(source).utf16();
    if (span.length > 0 && visible(chars[span.start]) && visible(chars[span.start + span.length - 1]))
        return span;
    while (span.length > 0 && source.at(span.start).isSpace()) {
        ++span.start;
        --span.length;
    }
    while (span.length > 0 && source.at(span.start + span.length - 1).isSpace())
        --span.length;
    return span;
}

// The hour a play counts for: the first two characters of its hour key (the time's first
// three characters followed by the track name, white space at both ends removed).
int hourOfPlay(QStringView time, QStringView name)
{
    char16_t digits[2];
    if (time.size() >= 2 && !time.front().isSpace()) {
        // Mostly: the key begins with the time's first two characters.
        digits[0] = time[0].unicode();
        digits[1] = time[1].unicode();
    } else {
        int found = 0;
        bool leading = true;
        for (QStringView part : { time.left(3), name }) {
            for (const QChar c : part) {
                if (leading && c.isSpace())
                    continue;
                leading = false;
                digits[found++] = c.unicode();
                if (found == 2)
                    break;
            }
            if (found == 2)
                break;
        }
        if (found < 2)
            return -1;
    }
    if (digits[0] < u'0' || digits[0] > u'9' || digits[1] < u'0' || digits[1] > u'9')
        return -1;
    const int hour = (digits[0] - u'0') * 10 + (digits[1] - u'0');
    return hour < 24 ? hour : -1;
}

} // namespace

PlayLineKind playLineKind(QStringView line)
{
    unsigned seen = 0;
    for (const QChar c : line)
        seen |= c.unicode() < 128 ? linescan::kFlags[c.unicode()] : 0;
    return linescan::finish(line, 0, line.size(), line.indexOf(u','), seen).kind();
}

LogContents readPlayDatalog(const QString &text)
{
    LogContents log;
    log.source = text;
    const qsizetype expected = expectedRecords(text);
    Builder b(log, expected);
    Filler<Play> plays(log.plays, expected);
    NameIds names(log.source, log.playNames);
    scanLines(log.source, [&](const ScannedLine &scan) {
        const qsizetype c = scan.comma;
        if (c < 0)
            return;
        const PlayLineKind kind = scan.kind();
        if (kind == PlayLineKind::Play) [[likely]] {
            // The time after the comma, the name before it.
            const qint32 start = qint32(scan.start);
            const qint32 rest = qint32(scan.length - c - 1);
            const Span time = rest > 0 ? Span { start + qint32(c) + 1, rest } : Span {};
            const Span body { start, qint32(c) };
            b.addRow(time, body, false);
            const Span name = trimmed(log.source, body);
            plays.append({ hourOfPlay(log.view(time), log.view(body)), names.id(name), name });
            return;
        }
        b.lineStart = scan.start;
        b.lineLength = scan.length;
        const QStringView line = log.view(b.between(0, scan.length));
        Span time, body;
        switch (kind) {
        case PlayLineKind::Header: {
            time = b.mid(c + 1, 9);
            body = b.between(line.indexOf(u'['), line.indexOf(u']') + 1);
            const qsizetype open = line.indexOf(u'[', c);
            log.timeZone = open < 0 ? QString() : log.string(b.between(open + 1, line.indexOf(u']', c)));
            b.addRow(time, body, true);
            b.addHighlight(HeaderHighlight);
            break;
        }
        case PlayLineKind::Error: {
            const qsizetype err = line.indexOf("ERR"_L1, 0, Qt::CaseInsensitive);
            const qsizetype dash = line.indexOf(u'-', err);
            if (dash >= 0) {
                const qsizetype comma = line.indexOf(u',', dash);
                time = comma >= 0 ? b.mid(comma + 1, 9) : b.mid(dash, 9);
            }
            body = b.between(err, dash);
            b.addRow(time, body, true);
            b.addSummary(time, body);
            b.addHighlight(ErrorHighlight);
            break;
        }
        case PlayLineKind::Day:
            b.addRow(b.mid(c + 1, 9), b.mid(line.indexOf("DAY"_L1, 0, Qt::CaseInsensitive), 7), true);
            break;
        case PlayLineKind::SyncEvent:
            time = b.mid(c + 1, 9);
            body = b.between(line.indexOf("VIRIZU"_L1, 0, Qt::CaseInsensitive), c);
            b.addRow(time, body, true);
            b.addSummary(time, body);
            b.addHighlight(SyncHighlight);
            break;
        case PlayLineKind::Play:
            break;
        }
    });
    b.finish();
    plays.finish();
    return log;
}

LogContents readSyncLog(const QString &text)
{
    static const QLatin1StringView failures[] = { "CONNECT TO DATALOG SERVER FAIL"_L1,
        "CONNECT TO CONTENT SERRVER FAIL"_L1, "DOWNLOAD FILE FAIL"_L1 };
    LogContents log;
    log.source = text;
    Builder b(log);
    forEachLine(log.source, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(log.source).mid(start, length);
        if (line.isEmpty() || line.contains(u'-'))
            return;
        b.lineStart = start;
        b.lineLength = length;
        bool failure = false;
        for (const QLatin1StringView f : failures)
            failure = failure || line.contains(f, Qt::CaseInsensitive);
        const bool reboot = line.contains("REBOOT"_L1);
        // Positions from 1, 0 when absent, as the format is described.
        const qsizetype open = line.indexOf(u'[') + 1;
        const qsizetype close = line.indexOf(u']') + 1;
        const qsizetype count = close - open - 1;
        const Span time = count < 0 ? Span() : b.mid(open, count);
        const Span message = b.mid(close);
        b.addRow(time, message, failure || reboot);
        if (failure || reboot) {
            b.addSummary(time, message);
            b.addHighlight(failure ? SyncHighlight : HeaderHighlight);
        }
    });
    b.finish();
    return log;
}

LogContents readSystemFile(const QString &text)
{
    LogContents log;
    log.source = text;
    Builder b(log);
    forEachLine(log.source, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(log.source).mid(start, length);
        if (line.isEmpty())
            return;
        b.lineStart = start;
        b.lineLength = length;
        qsizetype split = line.indexOf(u':');
        const bool colon = split >= 0;
        if (!colon)
            split = line.indexOf(u'=');
        if (split >= 0) {
            b.addRow(b.between(0, split), b.mid(split + 1), false);
            if (colon && line.contains("Generate Time"_L1)) {
                const qsizetype p = line.indexOf(u'[') + 1; // from 1, 0 when absent
                log.date = line.mid(p, 10).toString();
                // The zone stands in the brackets after those of the date and time, which
                // hold a 24-hour time or one with AM or PM.
                const qsizetype timeEnd = p > 0 ? line.indexOf(u']', p) : -1;
                const qsizetype open = timeEnd < 0 ? -1 : line.indexOf(u'[', timeEnd);
                const qsizetype close = open < 0 ? -1 : line.indexOf(u']', open);
                log.timeZone = close < 0 ? QString() : line.mid(open + 1, close - open - 1).toString();
            }
            return;
        }
        if (!line.contains(u'#'))
            return;
        Span name;
        for (const QLatin1StringView section : { "EOF"_L1, "NETCFG.INI"_L1, "VIRIZU.INI"_L1 }) {
            const qsizetype at = line.indexOf(section);
            if (at >= 0) {
                name = b.mid(at, section.size());
                break;
            }
        }
        b.addRow(name, {}, true);
        if (name.length > 3) { // NETCFG.INI or VIRIZU.INI
            b.addSummary(name, {});
            b.addHighlight(NoHighlight);
        }
    });
    b.finish();
    return log;
}

QString ConvertMonthDate(const QString &date)
{
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    if (date.size() != 4)
        return {};
    const QString month = date.left(2);
    QString head = date;
    for (int m = 1; m <= 12; ++m) {
        if (month == QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))) {
            head = QString::fromLatin1(months[m - 1]);
            break;
        }
    }
    return head + u'-' + date.mid(2, 2);
}

bool looksLikeText(const QByteArray &bytes)
{
    const qsizetype n = qMin<qsizetype>(bytes.size(), 8192);
    qsizetype control = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(bytes.at(i));
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f')
            ++control;
    }
    return control * 10 <= n; // at most one byte in ten
}

LoadedLog loadLogFile(const QString &path)
{
    // Only regular files: a device or a pipe could be read without end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return { LogLoadError::CannotOpen, {} };
    if (file.size() > kMaxLogSize)
        return { LogLoadError::NotText, {} };
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { LogLoadError::CannotOpen, {} };
    if (bytes.size() > kMaxLogSize || !looksLikeText(bytes))
        return { LogLoadError::NotText, {} };
    return { LogLoadError::None, decodeName(bytes) };
}

} // namespace marlow2::datalog
