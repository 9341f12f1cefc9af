#include "datalog/logreaders.h"

#include "core/bytes.h"
#include "datalog/linescan.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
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
    // Room for count more items, counted as appended: they are written before finish().
    T *appendRoom(qsizetype count)
    {
        if (m_capacity - m_count < count)
            allocate(m_count + qMax(count, m_count / 4));
        T *room = m_data + m_count;
        m_count += count;
        return room;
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
    Q_ALWAYS_INLINE int id(Span span)
    {
        const char16_t *name = QStringView(m_source).utf16() + span.start;
        const qsizetype n = span.length;
        const quint64 h = hash(name, n);
        const qsizetype mask = m_slots.size() - 1;
        const Slot *table = m_slots.constData();
        for (qsizetype i = slotOf(h);; i = (i + 1) & mask) {
            const Slot &slot = table[i];
            if (slot.id < 0)
                return add(i, h, span);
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

    // A new name, put in the empty slot at.
    Q_NEVER_INLINE int add(qsizetype at, quint64 hash, Span span)
    {
        const char16_t *name = QStringView(m_source).utf16() + span.start;
        m_slots[at] = { hash, int(m_names.size()), span.length, qsizetype(m_chars.size()) };
        m_chars.insert(m_chars.end(), name, name + span.length);
        m_names.append(span);
        if (m_names.size() * 2 > m_slots.size())
            grow();
        return int(m_names.size() - 1);
    }

    // Four characters from p.
    static quint64 load(const char16_t *p)
    {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Names are short: one of 8 to 16 characters is read as two pieces of eight (its first
    // and its last eight, which overlap when it is shorter), one of 4 to 8 as two of four,
    // without a loop; the pieces of a hash are mixed side by side.
    static bool same(const char16_t *p, const char16_t *q, qsizetype n)
    {
        const auto eight = [p, q](qsizetype i) {
            return (load(p + i) ^ load(q + i)) | (load(p + i + 4) ^ load(q + i + 4));
        };
        if (n > 16) {
            for (qsizetype i = 0; i < n - 8; i += 8)
                if (eight(i) != 0)
                    return false;
            return eight(n - 8) == 0;
        }
        if (n >= 8)
            return (eight(0) | eight(n - 8)) == 0;
        if (n >= 4)
            return ((load(p) ^ load(q)) | (load(p + n - 4) ^ load(q + n - 4))) == 0;
        for (qsizetype i = 0; i < n; ++i)
            if (p[i] != q[i])
                return false;
        return true;
    }

    static quint64 hash(const char16_t *p, qsizetype n)
    {
        constexpr quint64 k0 = 0x9E3779B97F4A7C15ULL, k1 = 0xC2B2AE3D27D4EB4FULL, k2 = 0x165667B19E3779F9ULL,
                          k3 = 0xD6E8FEB86659FD93ULL;
        quint64 h = quint64(n) * k0;
        if (n > 16) {
            for (qsizetype i = 0; i < n - 8; i += 8)
                h = (h ^ (load(p + i) * k1) ^ (load(p + i + 4) * k2)) * k0;
            h ^= (load(p + n - 8) * k1) ^ (load(p + n - 4) * k2);
        } else if (n >= 8) {
            h ^= (load(p) * k0) ^ (load(p + 4) * k1) ^ (load(p + n - 8) * k2) ^ (load(p + n - 4) * k3);
        } else if (n >= 4) {
            h ^= (load(p) * k1) ^ (load(p + n - 4) * k2);
        } else {
            quint64 v = 0;
            for (qsizetype i = 0; i < n; ++i)
                v = (v << 16) | p[i];
            h ^= v * k1;
        }
        return (h ^ (h >> 29)) * k0;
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

// span without white space at its ends.
Q_NEVER_INLINE Span trimmedEnds(const QString &source, Span span)
{
    while (span.length > 0 && source.at(span.start).isSpace()) {
        ++span.start;
        --span.length;
    }
    while (span.length > 0 && source.at(span.start + span.length - 1).isSpace())
        --span.length;
    return span;
}

Q_ALWAYS_INLINE Span trimmed(const QString &source, Span span)
{
    // Mostly a name begins and ends with a visible ASCII character.
    const auto visible = [](char16_t c) { return c > u' ' && c < 0x7f; };
    const char16_t *chars = QStringView(source).utf16();
    if (span.length > 0 && visible(chars[span.start]) && visible(chars[span.start + span.length - 1]))
        return span;
    return trimmedEnds(source, span);
}

// The hour of a play whose time begins with white space or is shorter than two characters.
Q_NEVER_INLINE int hourOfKey(QStringView time, QStringView name)
{
    char16_t digits[2];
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
    if (found < 2 || digits[0] < u'0' || digits[0] > u'9' || digits[1] < u'0' || digits[1] > u'9')
        return -1;
    const int hour = (digits[0] - u'0') * 10 + (digits[1] - u'0');
    return hour < 24 ? hour : -1;
}

// The hour a play counts for: the first two characters of its hour key (the time's first
// three characters followed by the track name, white space at both ends removed).
Q_ALWAYS_INLINE int hourOfPlay(QStringView time, QStringView name)
{
    // Mostly: the key begins with the time's first two characters.
    if (time.size() < 2 || time.front().isSpace())
        return hourOfKey(time, name);
    const unsigned tens = time[0].unicode() - unsigned(u'0');
    const unsigned ones = time[1].unicode() - unsigned(u'0');
    const unsigned hour = tens * 10 + ones;
    return tens < 10 && ones < 10 && hour < 24 ? int(hour) : -1;
}

// A record other than a play: a header, an error, a day line or a sync event.
Q_NEVER_INLINE void addMarkedRecord(
    Builder &b, qsizetype lineStart, const ScannedLine &scan, PlayLineKind kind)
{
    LogContents &log = b.log;
    const qsizetype c = scan.comma;
    b.lineStart = lineStart;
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
}

// Reads the records of stretches of a play datalog's text, in order, into a log: its rows,
// summary, highlights, zone, plays and their names. finish() before the log is handed on.
struct PlayReader
{
    Builder b;
    Filler<Play> plays;
    NameIds names;

    PlayReader(LogContents &log, qsizetype expected)
        : b(log, expected)
        , plays(log.plays, expected)
        , names(log.source, log.playNames)
    { }

    // The lines of [from, to) of the text, which ends a line at to (or is the text's end).
    void read(qsizetype from, qsizetype to)
    {
        LogContents &log = b.log;
        scanLines(QStringView(log.source).sliced(from, to - from), [&](const ScannedLine &scan) {
            const qsizetype c = scan.comma;
            if (c < 0)
                return;
            const PlayLineKind kind = scan.kind();
            if (kind == PlayLineKind::Play) [[likely]] {
                // The time after the comma, the name before it.
                const qint32 start = qint32(from + scan.start);
                const qint32 rest = qint32(scan.length - c - 1);
                const Span time = rest > 0 ? Span { start + qint32(c) + 1, rest } : Span {};
                const Span body { start, qint32(c) };
                b.addRow(time, body, false);
                const Span name = trimmed(log.source, body);
                plays.append({ hourOfPlay(log.view(time), log.view(body)), names.id(name), name });
                return;
            }
            addMarkedRecord(b, from + scan.start, scan, kind);
        });
    }

    // Where the records of a later stretch go, read into a log of their own (its rows
    // numbered from 1, its names in their order of first appearance there): after those
    // read so far and those of the stretches placed before it, their rows numbered on, their
    // names numbered as they first appear in the whole log (a name new in the stretch is new
    // in the log there). Its summary, highlights and zone are taken at once; its rows and
    // plays are copied by copy(), on any thread, once room has been made for all stretches.
    struct Placing
    {
        qsizetype rows = 0, plays = 0; // those of the stretches placed before it
        int before = 0; // rows in the log before the stretch's
        std::vector<int> ids; // by the stretch's own numbers
    };
    Placing place(const LogContents &part, qsizetype rowsBefore, qsizetype playsBefore)
    {
        LogContents &log = b.log;
        Placing placing { rowsBefore, playsBefore, int(b.rows.size() + rowsBefore), {} };
        placing.ids.reserve(size_t(part.playNames.size()));
        for (const Span name : part.playNames)
            placing.ids.push_back(names.id(name));
        for (LogRow summary : part.summary) {
            summary.number += placing.before;
            log.summary.append(summary);
        }
        for (HighlightPair highlight : part.highlights) {
            highlight.row += placing.before;
            log.highlights.append(highlight);
        }
        if (part.timeZone)
            log.timeZone = part.timeZone;
        return placing;
    }
    // Room for the rows and plays of the stretches placed: where the first of each goes.
    std::pair<LogRow *, Play *> makeRoom(qsizetype rowCount, qsizetype playCount)
    {
        LogRow *rowRoom = b.rows.appendRoom(rowCount);
        return { rowRoom, plays.appendRoom(playCount) };
    }
    static void copy(const LogContents &part, const Placing &placing, std::pair<LogRow *, Play *> room)
    {
        // Copied whole, then renumbered: a row or play put together field by field is
        // written in pieces and read back whole, which stalls.
        LogRow *rowsTo = room.first + placing.rows;
        std::memcpy(
            static_cast<void *>(rowsTo), part.rows.constData(), size_t(part.rows.size()) * sizeof(LogRow));
        for (qsizetype r = 0; r < part.rows.size(); ++r)
            rowsTo[r].number += placing.before;
        Play *playsTo = room.second + placing.plays;
        std::memcpy(
            static_cast<void *>(playsTo), part.plays.constData(), size_t(part.plays.size()) * sizeof(Play));
        for (qsizetype q = 0; q < part.plays.size(); ++q)
            playsTo[q].nameId = placing.ids[size_t(playsTo[q].nameId)];
    }

    void finish()
    {
        b.finish();
        plays.finish();
    }
};

// The records of [from, to) of text read into a log of their own, with room for expected.
LogContents readStretch(const QString &text, qsizetype from, qsizetype to, qsizetype expected)
{
    LogContents log;
    log.source = text;
    PlayReader reader(log, expected);
    reader.read(from, to);
    reader.finish();
    return log;
}

// How a text of `size` is shared out in parts of about partSize, at most `most` of them:
// the parts, and how many threads of the pool help this one. None help with a single part
// or a pool of one thread; beyond four threads in all the work gains nothing, as it waits
// on the memory.
struct PartPlan
{
    int parts = 1;
    int helpers = 0;
};
PartPlan planParts(qsizetype size, qsizetype partSize, int most)
{
    const int parts = int(qBound<qsizetype>(1, size / partSize, qsizetype(most)));
    return { parts, qBound(0, qMin(parts, QThreadPool::globalInstance()->maxThreadCount()) - 1, 3) };
}

// Starts `helpers` threads of the pool on job->help(); the job lives until the last is done.
template<typename Job> void startHelpers(const std::shared_ptr<Job> &job, int helpers)
{
    for (int h = 0; h < helpers; ++h)
        QThreadPool::globalInstance()->start([job] { job->help(); });
}

// A play datalog's text in parts of about equal length, each ending after a line's end (a
// CR LF whole), read from the front into the log itself and, by helpers, from the back each
// into a log of its own. Once the two meet, the parts read alone are placed in order, and
// each is copied into the log by the thread that read it (whose cache holds it).
class PartedRead
{
public:
    PartedRead(const QString &text, int parts)
        : m_text(text)
        , m_expected(expectedRecords(text))
    {
        const QStringView source(text);
        m_bounds.push_back(0);
        for (int p = 1; p < parts; ++p) {
            qsizetype at = qMax(m_bounds.back(), source.size() * p / parts);
            while (at < source.size() && source[at] != u'\r' && source[at] != u'\n')
                ++at;
            if (at < source.size())
                at += 1 + (source[at] == u'\r' && at + 1 < source.size() && source[at + 1] == u'\n');
            m_bounds.push_back(at);
        }
        m_bounds.push_back(source.size());
        m_back = parts;
        m_alone.resize(size_t(parts));
        m_placings.resize(size_t(parts));
    }

    // Takes no more than count parts from the front: the rest are read alone.
    void setFrontEnd(int count) { m_frontEnd = count; }

    // A helper's share: parts from the back, read alone, then copied into the log.
    void help()
    {
        const std::vector<int> read = readFromBack();
        if (read.empty())
            return;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_placed; });
        }
        copyRead(read);
    }

    // The log: the parts taken from the front read into it as they are taken, then those
    // read alone (by helpers or, when none took them, by this thread) copied in.
    LogContents readAll()
    {
        LogContents log;
        log.source = m_text;
        PlayReader reader(log, m_expected);
        for (int p = takeFront(); p >= 0; p = takeFront())
            reader.read(m_bounds[size_t(p)], m_bounds[size_t(p) + 1]);
        const std::vector<int> read = readFromBack();
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_reading == 0; });
            qsizetype rows = 0, plays = 0;
            for (size_t p = size_t(m_back); p < m_alone.size(); ++p) {
                m_placings[p] = reader.place(m_alone[p], rows, plays);
                rows += m_alone[p].rows.size();
                plays += m_alone[p].plays.size();
            }
            m_room = reader.makeRoom(rows, plays);
            m_placed = true;
        }
        m_changed.notify_all();
        copyRead(read);
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_copying == 0; });
        }
        reader.finish();
        return log;
    }

private:
    // The next part from the front, or -1 when none is left.
    int takeFront()
    {
        const std::lock_guard lock(m_mutex);
        return m_front < m_back && m_front < m_frontEnd ? m_front++ : -1;
    }

    // Parts taken from the back, while the front has not reached them, each read alone.
    std::vector<int> readFromBack()
    {
        std::vector<int> read;
        for (;;) {
            int p;
            {
                const std::lock_guard lock(m_mutex);
                if (m_front >= m_back)
                    break;
                p = --m_back;
                ++m_reading;
                ++m_copying;
            }
            LogContents part = readAlone(p);
            {
                const std::lock_guard lock(m_mutex);
                m_alone[size_t(p)] = std::move(part);
                --m_reading;
            }
            m_changed.notify_all();
            read.push_back(p);
        }
        return read;
    }

    LogContents readAlone(int part) const
    {
        const qsizetype from = m_bounds[size_t(part)];
        const qsizetype to = m_bounds[size_t(part) + 1];
        return readStretch(m_text, from, to, m_expected * (to - from) / qMax<qsizetype>(1, m_text.size()));
    }

    // Copies the parts read alone by this thread into the log, once placed.
    void copyRead(const std::vector<int> &read)
    {
        for (const int p : read) {
            // Only this thread touches the part now; the placing and room are fixed.
            const LogContents part = std::exchange(m_alone[size_t(p)], {});
            PlayReader::copy(part, m_placings[size_t(p)], m_room);
        }
        if (read.empty())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_copying -= int(read.size());
        }
        m_changed.notify_all();
    }

    const QString m_text;
    const qsizetype m_expected;
    std::vector<qsizetype> m_bounds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_front = 0;
    int m_back = 0;
    int m_frontEnd = INT_MAX;
    int m_reading = 0; // parts taken from the back and not yet read
    int m_copying = 0; // parts taken from the back and not yet copied
    bool m_placed = false;
    std::vector<LogContents> m_alone; // by part
    std::vector<PlayReader::Placing> m_placings; // by part
    std::pair<LogRow *, Play *> m_room;
};

// A large log's bytes decoded as decodeName decodes them (UTF-8 without a BOM at the start,
// or all of it as Latin-1 when it is not UTF-8), in parts that end after a line feed, where
// UTF-8 never leaves a character open: the parts' texts joined are the whole's text, and
// the whole is UTF-8 only when each part is. Threads of the pool take parts as this one
// does, each writing its part's text where the part's bytes stand in the text (UTF-8 never
// gives more UTF-16 units than bytes), so that the text's fresh memory is written, and its
// pages faulted in, by several threads at once. The parts are moved together afterwards
// only where some came out shorter than their bytes (a log that is not all ASCII).
class PartedDecode
{
public:
    PartedDecode(const QByteArray &bytes, int parts)
        : m_bytes(bytes)
        , m_bom(bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0)
        , m_text(bytes.size() - m_bom, Qt::Uninitialized)
        , m_out(m_text.data())
        , m_lengths(size_t(parts), -1)
    {
        m_bounds.push_back(m_bom);
        for (int p = 1; p < parts; ++p) {
            const qsizetype at = qMax(m_bounds.back(), bytes.size() * p / parts);
            const qsizetype feed = bytes.indexOf('\n', at);
            m_bounds.push_back(feed < 0 ? bytes.size() : feed + 1);
        }
        m_bounds.push_back(bytes.size());
    }

    // Decodes parts while any is left untaken.
    void help()
    {
        while (decodeNext()) { }
    }

    // The text, once every part is decoded (this thread decoding those left).
    QString text()
    {
        help();
        {
            std::unique_lock lock(m_mutex);
            m_done.wait(lock, [this] { return m_decoding == 0; });
        }
        if (std::find(m_lengths.cbegin(), m_lengths.cend(), -1) != m_lengths.cend())
            return QString::fromLatin1(m_bytes);
        qsizetype length = 0;
        for (size_t p = 0; p < m_lengths.size(); ++p) {
            const qsizetype at = m_bounds[p] - m_bom;
            if (at != length)
                std::memmove(m_out + length, m_out + at, size_t(m_lengths[p]) * sizeof(QChar));
            length += m_lengths[p];
        }
        m_text.resize(length);
        return std::move(m_text);
    }

private:
    bool decodeNext()
    {
        size_t p;
        {
            const std::lock_guard lock(m_mutex);
            if (m_next == m_lengths.size())
                return false;
            p = m_next++;
            ++m_decoding;
        }
        // The BOM, when there is one, is left out of the first part: a U+FEFF at the start
        // of a part is a character of the text, as it is after the start of the whole.
        QStringDecoder decoder(
            QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QChar *out = m_out + (m_bounds[p] - m_bom);
        const QChar *end = decoder.appendToBuffer(
            out, QByteArrayView(m_bytes).sliced(m_bounds[p], m_bounds[p + 1] - m_bounds[p]));
        {
            const std::lock_guard lock(m_mutex);
            m_lengths[p] = decoder.hasError() ? -1 : end - out;
            --m_decoding;
        }
        m_done.notify_all();
        return true;
    }

    const QByteArray m_bytes;
    const qsizetype m_bom;
    QString m_text;
    QChar *const m_out; // m_text's characters, taken once: the text is not shared
    std::vector<qsizetype> m_bounds; // of the parts in the bytes
    std::vector<qsizetype> m_lengths; // of the parts' texts; -1 where not UTF-8
    std::mutex m_mutex;
    std::condition_variable m_done;
    size_t m_next = 0;
    int m_decoding = 0;
};

} // namespace

QString decodeLog(const QByteArray &bytes, int parts)
{
    if (parts <= 1)
        return decodeName(bytes);
    PartedDecode decode(bytes, parts);
    return decode.text();
}

PlayLineKind playLineKind(QStringView line)
{
    return linescan::finish(line, 0, line.size(), line.indexOf(u','), true).kind();
}

LogContents readPlayDatalog(const QString &text)
{
    // A large log is read in parts, some by threads of the pool that take them from the
    // back while this one reads from the front: when no thread is free, this one reads
    // them all, in one pass over the text as a small log is read. A part of 128 Ki
    // characters (some 6,000 lines) is read in far more time than a thread takes to wake.
    const PartPlan plan = planParts(text.size(), 128 * 1024, 32);
    if (plan.helpers == 0)
        return readStretch(text, 0, text.size(), expectedRecords(text));
    const auto read = std::make_shared<PartedRead>(text, plan.parts);
    startHelpers(read, plan.helpers);
    return read->readAll();
}

LogContents readPlayDatalogInParts(const QString &text, int parts, int fromFront)
{
    PartedRead read(text, qMax(1, parts));
    read.setFrontEnd(fromFront);
    return read.readAll();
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
    // A large log is decoded in parts, some by threads of the pool (when any is free): the
    // decoding and the writing of the text's fresh memory then take a fraction of their time
    // on one thread. A part of 256 KiB is decoded in far more time than a thread takes to wake.
    const PartPlan plan = planParts(bytes.size(), 256 * 1024, 16);
    if (plan.helpers == 0)
        return { LogLoadError::None, decodeName(bytes) };
    const auto decode = std::make_shared<PartedDecode>(bytes, plan.parts);
    startHelpers(decode, plan.helpers);
    return { LogLoadError::None, decode->text() };
}

} // namespace marlow2::datalog
