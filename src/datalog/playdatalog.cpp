// The play datalog's reader: a log read in one pass over its text, a large one in parts,
// threads of the pool reading some of them; a record's cells are taken from its line when
// they are asked for.

#include "datalog/logreaders.h"

#include "datalog/linescan.h"
#include "datalog/logrows.h"

#include "core/threadstart.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;
using linescan::unitAt;

namespace {

// Numbers the distinct writings of the plays' names, in order of first appearance, found
// by a hash of their characters: a play costs one hash of its name, read while it is at
// hand, and mostly one comparison. A slot holds its name's first and last eight bytes,
// which are the whole of a name of up to 16 bytes, so that such a name is compared without
// a further read; a longer one is compared again with its copy (the names are kept
// together: a few kilobytes that stay in the cache, where the log's text is read once).
template<typename Char> class NameIds
{
public:
    NameIds(const Char *source, QList<Span> &names)
        : m_source(source)
        , m_names(names)
    {
        resize(256);
    }

    // The number of the name of length characters at start (0, 1, ... in the order of first
    // appearance).
    Q_ALWAYS_INLINE int id(qsizetype start, qsizetype length)
    {
        const uchar *name = reinterpret_cast<const uchar *>(m_source + start);
        const qsizetype n = length * qsizetype(sizeof(Char));
        const Key key = keyOf(name, n);
        const Slot *table = m_slots.data();
        for (qsizetype i = qsizetype(key.hash >> m_shift);; i = (i + 1) & m_mask) {
            const Slot &slot = table[i];
            if (slot.head == key.head && slot.tail == key.tail && slot.length == n
                && same(m_chars.data() + slot.offset, name, n))
                return slot.id;
            if (slot.id < 0)
                return add(i, key, start, length);
        }
    }
    int id(Span span) { return id(span.start, span.length); }

private:
    // A name's first and last eight bytes (a shorter one's bytes, then zeros) and its hash,
    // whose top bits choose its first slot.
    struct Key
    {
        quint64 head = 0, tail = 0;
        quint64 hash = 0;
    };
    struct Slot
    {
        quint64 head = 0, tail = 0;
        qint32 length = -1; // in bytes; -1: an empty slot
        int id = -1;
        qint32 offset = 0; // of the name's copy in m_chars
    };

    // A new name, put in the empty slot at.
    Q_NEVER_INLINE int add(qsizetype at, const Key &key, qsizetype start, qsizetype length)
    {
        const uchar *name = reinterpret_cast<const uchar *>(m_source + start);
        const qsizetype n = length * qsizetype(sizeof(Char));
        m_slots[size_t(at)] = { key.head, key.tail, qint32(n), int(m_names.size()), qint32(m_chars.size()) };
        m_chars.insert(m_chars.end(), name, name + n);
        m_names.append({ qint32(start), qint32(length) });
        if (m_names.size() * 2 > qsizetype(m_slots.size()))
            resize(m_slots.size() * 2);
        return int(m_names.size() - 1);
    }

    // Eight bytes from p.
    static quint64 load(const uchar *p)
    {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Names are short: one of 8 to 16 bytes is read as two pieces of eight (its first and
    // its last eight, which overlap when it is shorter), one of up to 32 bytes (a name of
    // UTF-16) as four, without a loop. The top bits of a product depend on every bit of
    // what was multiplied.
    Q_ALWAYS_INLINE static Key keyOf(const uchar *p, qsizetype n)
    {
        Key key;
        if (n >= 8) [[likely]] {
            key.head = load(p);
            key.tail = load(p + n - 8);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                key.head |= quint64(p[i]) << (8 * i);
        }
        key.hash = (key.head * kOdd1) ^ (key.tail * kOdd2) ^ quint64(n);
        if (n > 16) {
            if (n <= 32)
                key.hash ^= (load(p + 8) * kOdd2) ^ (load(p + n - 16) * kOdd1);
            else
                key.hash = hashMiddle(key.hash, p, n);
        }
        return key;
    }
    static constexpr quint64 kOdd1 = 0xC2B2AE3D27D4EB4FULL, kOdd2 = 0x9E3779B97F4A7C15ULL;

    // hash with the bytes of a name of more than 32 bytes between its first and last eight.
    Q_NEVER_INLINE static quint64 hashMiddle(quint64 hash, const uchar *p, qsizetype n)
    {
        for (qsizetype i = 8; i < n - 8; i += 8)
            hash = (hash ^ load(p + qMin(i, n - 16))) * kOdd1;
        return hash;
    }

    // Whether the names of n bytes at p and q, whose first and last eight bytes are the
    // same, are the same.
    Q_ALWAYS_INLINE static bool same(const uchar *p, const uchar *q, qsizetype n)
    {
        if (n <= 16)
            return true;
        if (n <= 32)
            return ((load(p + 8) ^ load(q + 8)) | (load(p + n - 16) ^ load(q + n - 16))) == 0;
        return std::memcmp(p, q, size_t(n)) == 0;
    }

    void resize(size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        m_shift = 64 - std::countr_zero(quint64(size));
        m_mask = qsizetype(size) - 1;
        for (const Slot &slot : old) {
            if (slot.id < 0)
                continue;
            qsizetype i = qsizetype(keyOf(m_chars.data() + slot.offset, slot.length).hash >> m_shift);
            while (m_slots[size_t(i)].id >= 0)
                i = (i + 1) & m_mask;
            m_slots[size_t(i)] = slot;
        }
    }

    const Char *m_source;
    QList<Span> &m_names;
    std::vector<Slot> m_slots;
    qsizetype m_shift = 0; // the hash's top bits that choose a slot: 64 - m_shift of them
    qsizetype m_mask = 0;
    std::vector<uchar> m_chars;
};

// The characters of a log's text, as bytes (Latin-1) or UTF-16 (Char char or char16_t).
template<typename Char> struct Text;
template<> struct Text<char>
{
    using View = QLatin1StringView;
    static View of(const LogText &text) { return text.bytes(); }
};
template<> struct Text<char16_t>
{
    using View = QStringView;
    static View of(const LogText &text) { return text.utf16(); }
};

// About how many records text holds (lines with a comma), from those among its first
// 16,384 characters: the room made ahead for its rows and plays, which stays unwritten
// until used, so that a little too much costs only address space.
template<typename View> qsizetype expectedRecords(View text)
{
    const View sample = text.left(16384);
    if (sample.isEmpty())
        return 0;
    qsizetype records = 0;
    bool comma = false;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        const char16_t c = unitAt(sample, i);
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

qsizetype expectedRecords(const LogText &text)
{
    return text.isBytes() ? expectedRecords(text.bytes()) : expectedRecords(text.utf16());
}

bool isSpaceAt(auto text, qsizetype i)
{
    return QChar(unitAt(text, i)).isSpace();
}

// [start, end) of source without white space at its ends.
template<typename View>
Q_NEVER_INLINE std::pair<qsizetype, qsizetype> trimEnds(View source, qsizetype start, qsizetype end)
{
    while (start < end && isSpaceAt(source, start))
        ++start;
    while (start < end && isSpaceAt(source, end - 1))
        --end;
    return { start, end };
}

// The bytes of the UTF-8 character whose first byte is lead (1 for a byte that begins none).
inline qsizetype utf8Length(uchar lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// [start, end) of a text of UTF-8 without white space at its ends.
Q_NEVER_INLINE std::pair<qsizetype, qsizetype> trimUtf8(
    QLatin1StringView source, qsizetype start, qsizetype end)
{
    const char *bytes = source.data();
    // Whether the character of n bytes at at is white space: a whole character of UTF-8
    // (the text is UTF-8 throughout) decoded here, as it is read for each play whose name
    // ends past ASCII.
    const auto spaceAt = [bytes](qsizetype at, qsizetype n) {
        const uchar lead = uchar(bytes[at]);
        if (n != utf8Length(lead))
            return false;
        char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        for (qsizetype k = 1; k < n; ++k)
            c = (c << 6) | (uchar(bytes[at + k]) & 0x3F);
        return QChar::isSpace(c);
    };
    while (start < end) {
        const qsizetype n = qMin(utf8Length(uchar(bytes[start])), end - start);
        if (!spaceAt(start, n))
            break;
        start += n;
    }
    while (start < end) {
        qsizetype first = end - 1;
        while (first > start && end - first < 4 && (uchar(bytes[first]) & 0xC0) == 0x80)
            --first;
        if (!spaceAt(first, end - first))
            break;
        end = first;
    }
    return { start, end };
}

template<typename View>
Q_ALWAYS_INLINE std::pair<qsizetype, qsizetype> trimmed(
    View source, qsizetype start, qsizetype end, bool utf8)
{
    // Mostly a name begins and ends with a visible ASCII character.
    const auto visible = [](char16_t c) { return c > u' ' && c < 0x7f; };
    if (start < end && visible(unitAt(source, start)) && visible(unitAt(source, end - 1))) [[likely]]
        return { start, end };
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
        if (utf8)
            return trimUtf8(source, start, end);
    }
    return trimEnds(source, start, end);
}

// The hour of a play whose time begins with white space or is shorter than two characters.
template<typename View> Q_NEVER_INLINE int hourOfKey(View time, View name, bool utf8)
{
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
        if (utf8) {
            const QString t = LogText::fromUtf8(time.data(), time.size());
            const QString n = LogText::fromUtf8(name.data(), name.size());
            return hourOfKey(QStringView(t), QStringView(n), false);
        }
    }
    char16_t digits[2];
    int found = 0;
    bool leading = true;
    for (View part : { time.left(3), name }) {
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (leading && isSpaceAt(part, i))
                continue;
            leading = false;
            digits[found++] = unitAt(part, i);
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
// three characters followed by the track name, white space at both ends removed). The
// play is the line [start, end) of text, whose first comma is at comma.
template<typename View>
Q_ALWAYS_INLINE int hourOfPlay(View text, qsizetype start, qsizetype comma, qsizetype end, bool utf8)
{
    // Mostly: the time begins with a digit, and so does the key.
    if (end - comma > 2) [[likely]] {
        const unsigned tens = unsigned(unitAt(text, comma + 1)) - unsigned(u'0');
        const unsigned ones = unsigned(unitAt(text, comma + 2)) - unsigned(u'0');
        if (tens < 10)
            return ones < 10 && tens * 10 + ones < 24 ? int(tens * 10 + ones) : -1;
    }
    return hourOfKey(text.sliced(comma + 1, end - comma - 1), text.sliced(start, comma - start), utf8);
}

// The cells of a record other than a play (a header, an error, a day line or a sync event)
// and, for a header, the span of its time zone.
struct MarkedCells
{
    Span time, body, zone;
};
template<typename View>
MarkedCells markedCells(
    View source, qsizetype lineStart, const ScannedLine &scan, PlayLineKind kind, bool utf8)
{
    const qsizetype c = scan.comma;
    const LineSpans b { lineStart, scan.length };
    const View line = source.mid(lineStart, scan.length);
    // The units of count characters from position from of the line: in UTF-8 the bytes of
    // as many UTF-16 units.
    const auto units = [&](qsizetype from, qsizetype count) {
        if (!utf8 || from < 0)
            return count;
        qsizetype i = from;
        for (qsizetype k = 0; k < count && i < line.size(); ++i) {
            const char16_t byte = unitAt(line, i);
            if ((byte & 0xC0) != 0x80)
                k += byte >= 0xF0 ? 2 : 1;
        }
        while (i < line.size() && (unitAt(line, i) & 0xC0) == 0x80)
            ++i;
        return i - from;
    };
    MarkedCells cells;
    switch (kind) {
    case PlayLineKind::Header: {
        cells.time = b.mid(c + 1, units(c + 1, 9));
        cells.body = b.between(line.indexOf(u'['), line.indexOf(u']') + 1);
        const qsizetype open = line.indexOf(u'[', c);
        if (open >= 0)
            cells.zone = b.between(open + 1, line.indexOf(u']', c));
        break;
    }
    case PlayLineKind::Error: {
        const qsizetype err = line.indexOf("ERR"_L1, 0, Qt::CaseInsensitive);
        const qsizetype dash = line.indexOf(u'-', err);
        if (dash >= 0) {
            const qsizetype comma = line.indexOf(u',', dash);
            cells.time = comma >= 0 ? b.mid(comma + 1, units(comma + 1, 9)) : b.mid(dash, units(dash, 9));
        }
        cells.body = b.between(err, dash);
        break;
    }
    case PlayLineKind::Day: {
        cells.time = b.mid(c + 1, units(c + 1, 9));
        const qsizetype day = line.indexOf("DAY"_L1, 0, Qt::CaseInsensitive);
        cells.body = b.mid(day, units(day, 7));
        break;
    }
    case PlayLineKind::SyncEvent:
        cells.time = b.mid(c + 1, units(c + 1, 9));
        cells.body = b.between(line.indexOf("VIRIZU"_L1, 0, Qt::CaseInsensitive), c);
        break;
    case PlayLineKind::Play:
        break;
    }
    return cells;
}

// A play's cells: the time after the comma (every character after it), the name before it.
Q_ALWAYS_INLINE std::pair<Span, Span> playSpans(qsizetype lineStart, const ScannedLine &scan)
{
    const qint32 start = qint32(lineStart);
    const qint32 rest = qint32(scan.length - scan.comma - 1);
    return { rest > 0 ? Span { start + qint32(scan.comma) + 1, rest } : Span {},
        Span { start, qint32(scan.comma) } };
}

// Reads the records of a stretch of a play datalog's text into a log: where each begins,
// the summary, highlights and zone, and the plays counted by name and hour.
template<typename Char> struct PlayReader
{
    using View = typename Text<Char>::View;
    LogContents &log;
    const View text;
    std::vector<qint32> starts;
    NameIds<Char> names;
    PlayCell *cells = nullptr; // the log's, while no name is added
    int cellNames = 0; // the names that have cells
    int plays = 0;
    const bool utf8; // the text is UTF-8 bytes

    PlayReader(LogContents &contents, qsizetype expected)
        : log(contents)
        , text(Text<Char>::of(contents.source))
        , names(unitsOf(text), contents.playNames)
        , utf8(contents.source.isUtf8())
    {
        starts.reserve(expected);
    }

    // The lines of [from, to) of the text, which ends a line at to (or is the text's end).
    void read(qsizetype from, qsizetype to)
    {
        Records records { *this, cells, plays };
        splitRecords(text, from, to, records);
        cells = records.cells;
        plays = records.plays;
    }

    // Takes the records of a stretch of the text, counting its plays in members of its own:
    // kept in registers, as no cell written can be one of them.
    struct Records
    {
        PlayReader &reader;
        PlayCell *cells;
        int plays;

        // The record [start, end), whose first comma is at comma; marked: a marker's first
        // letter or "-" is in it.
        Q_ALWAYS_INLINE void operator()(qsizetype start, qsizetype end, qsizetype comma, quint64 marked)
        {
            reader.starts.push_back(qint32(start));
            if (marked) [[unlikely]] {
                // Mostly a play still, whose name holds a marker's first letter.
                const ScannedLine scan = linescan::finish(reader.text, start, end, comma, true);
                if (const PlayLineKind kind = scan.kind(); kind != PlayLineKind::Play) {
                    reader.addMarked(start, scan, kind);
                    return;
                }
            }
            const auto [nameStart, nameEnd] = trimmed(reader.text, start, comma, reader.utf8);
            const int id = reader.names.id(nameStart, nameEnd - nameStart);
            if (id == reader.cellNames) [[unlikely]]
                cells = reader.addCells();
            PlayCell &cell
                = cells[id * kPlayCells + hourOfPlay(reader.text, start, comma, end, reader.utf8) + 1];
            ++cell.plays;
            cell.last = plays++;
        }
    };

    // Cells for a new name.
    Q_NEVER_INLINE PlayCell *addCells()
    {
        log.playCells.resize(log.playCells.size() + kPlayCells);
        ++cellNames;
        cells = log.playCells.data();
        return cells;
    }

    Q_NEVER_INLINE void addMarked(qsizetype lineStart, const ScannedLine &scan, PlayLineKind kind)
    {
        const MarkedCells marked = markedCells(text, lineStart, scan, kind, utf8);
        const int number = int(starts.size());
        switch (kind) {
        case PlayLineKind::Header:
            log.timeZone = log.string(marked.zone);
            log.highlights.append({ number - 1, HeaderHighlight });
            break;
        case PlayLineKind::Error:
            log.summary.append({ marked.time, marked.body, number, false });
            log.highlights.append({ number - 1, ErrorHighlight });
            break;
        case PlayLineKind::SyncEvent:
            log.summary.append({ marked.time, marked.body, number, false });
            log.highlights.append({ number - 1, SyncHighlight });
            break;
        default:
            break;
        }
    }

    void finish()
    {
        log.records.append(std::move(starts));
        log.playCount = plays;
    }
};

// The records of [from, to) of text read into a log of their own, with room for expected.
template<typename Char>
LogContents readStretch(const LogText &text, qsizetype from, qsizetype to, qsizetype expected)
{
    LogContents log;
    log.source = text;
    PlayReader<Char> reader(log, expected);
    reader.read(from, to);
    reader.finish();
    return log;
}
LogContents readStretch(const LogText &text, qsizetype from, qsizetype to, qsizetype expected)
{
    return text.isBytes() ? readStretch<char>(text, from, to, expected)
                          : readStretch<char16_t>(text, from, to, expected);
}

// The logs of a text's parts, in order, joined into one: their rows numbered on, their
// names numbered as they first appear in the whole log (a name new in a part is new in
// the log there), their plays counted on. The parts' records stay where they were read.
template<typename Char> LogContents joinParts(const LogText &text, const std::vector<LogContents *> &parts)
{
    LogContents log;
    log.source = text;
    NameIds<Char> names(unitsOf(Text<Char>::of(log.source)), log.playNames);
    qsizetype rows = 0;
    for (LogContents *part : parts) {
        for (LogRow summary : std::as_const(part->summary)) {
            summary.number += int(rows);
            log.summary.append(summary);
        }
        for (HighlightPair highlight : std::as_const(part->highlights)) {
            highlight.row += int(rows);
            log.highlights.append(highlight);
        }
        if (part->timeZone)
            log.timeZone = part->timeZone;
        for (qsizetype k = 0; k < part->playNames.size(); ++k) {
            const int id = names.id(part->playNames.at(k));
            if (log.playCells.size() < qsizetype(id + 1) * kPlayCells)
                log.playCells.resize(qsizetype(id + 1) * kPlayCells);
            const PlayCell *from = part->playCells.constData() + k * kPlayCells;
            PlayCell *to = log.playCells.data() + qsizetype(id) * kPlayCells;
            for (int h = 0; h < kPlayCells; ++h) {
                if (from[h].plays == 0)
                    continue;
                to[h].plays += from[h].plays;
                to[h].last = from[h].last + int(log.playCount);
            }
        }
        log.playCount += part->playCount;
        rows += part->records.size();
        log.records.append(std::move(part->records));
    }
    return log;
}
LogContents joinParts(const LogText &text, const std::vector<LogContents *> &parts)
{
    return text.isBytes() ? joinParts<char>(text, parts) : joinParts<char16_t>(text, parts);
}

// A row of a play datalog's line table, from its record's line, read again as the reader
// read it.
template<typename Char> LogRow recordRow(const LogText &source, qsizetype start, int number)
{
    using View = typename Text<Char>::View;
    const View rest = Text<Char>::of(source).sliced(start);
    qsizetype end = 0;
    while (end < rest.size() && unitAt(rest, end) != u'\r' && unitAt(rest, end) != u'\n')
        ++end;
    const View line = rest.first(end);
    const ScannedLine scan = linescan::finish(line, 0, line.size(), line.indexOf(u','), true);
    const PlayLineKind kind = scan.kind();
    if (kind == PlayLineKind::Play) {
        const auto [time, body] = playSpans(start, scan);
        return { time, body, number, false };
    }
    const MarkedCells cells = markedCells(Text<Char>::of(source), start, scan, kind, source.isUtf8());
    return { cells.time, cells.body, number, true };
}

// How a text of `size` is shared out in parts: the parts, and how many threads of their own
// help this one. A text shorter than kHelpedFrom is read in one pass: it is read in a few
// milliseconds, about what a helper takes to be woken and run on a busy machine, and a
// part that a helper has not finished when this thread reaches it is read here again.
// Else two parts for each thread (each part costs the numbering of its names anew), four
// threads at most: beyond them the work gains nothing, as it waits on the memory.
struct PartPlan
{
    int parts = 1;
    int helpers = 0;
};
constexpr qsizetype kHelpedFrom = qsizetype(4) << 20;
PartPlan planParts(qsizetype size)
{
    if (size < kHelpedFrom)
        return {};
    const int threads = qBound(1, QThread::idealThreadCount(), 4);
    return { 2 * threads, threads - 1 };
}

// Starts up to `helpers` threads on job->help(); the job lives until the last is done. The
// read does without those the system cannot make.
template<typename Job> void startHelpers(const std::shared_ptr<Job> &job, int helpers)
{
    for (int h = 0; h < helpers; ++h) {
        if (!startWorkAside("datalog part", [job] { job->help(); }))
            return;
    }
}

std::function<void()> &helperHook()
{
    static std::function<void()> hook;
    return hook;
}

// A play datalog's text in parts of about equal length, each ending after a line's end (a
// CR LF whole). This thread reads parts from the front, in one pass, into the log itself;
// helpers of the pool take parts from the back, each read into a log of its own. Helpers
// only ever make the reading faster: this thread never waits for a part that a helper took
// and has not finished (it may have been put aside by a busy machine), but reads it too,
// and the first reading of a part to end is the one kept. When no helper came, the log is
// read as in one pass; else the parts read alone are joined on in order.
class PartedRead
{
public:
    PartedRead(const LogText &text, int parts, const std::atomic<bool> *stop)
        : m_text(text)
        , m_expected(expectedRecords(text))
        , m_stop(stop)
        , m_read(size_t(parts))
        , m_back(parts)
    {
        if (text.isBytes())
            findBounds(text.bytes(), parts);
        else
            findBounds(text.utf16(), parts);
    }
    ~PartedRead()
    {
        for (std::atomic<LogContents *> &part : m_read)
            delete part.load();
    }

    // Takes no more than count parts from the front: the rest are read alone.
    void setFrontEnd(int count) { m_frontEnd = count; }

    // A helper's share: parts taken from the back while the front has not reached them.
    void help()
    {
        for (int p = takeBack(); p >= 0; p = takeBack()) {
            if (stopped())
                return;
            if (helperHook())
                helperHook()();
            readPart(p);
        }
    }

    // The log, once every part is read (empty when stopped).
    LogContents readAll()
    {
        LogContents log = m_text.isBytes() ? readFront<char>() : readFront<char16_t>();
        int first;
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            first = m_front;
        }
        if (stopped())
            return {};
        if (first == parts())
            return log;
        // The parts after those read here: each as a helper read it or, where none has
        // finished it, read here alone.
        std::vector<LogContents *> read { &log };
        for (int p = first; p < parts(); ++p) {
            if (!m_read[size_t(p)].load(std::memory_order_acquire)) {
                if (stopped())
                    return {};
                readPart(p);
            }
            read.push_back(m_read[size_t(p)].load(std::memory_order_acquire));
        }
        return joinParts(m_text, read);
    }

private:
    template<typename Char> LogContents readFront()
    {
        LogContents log;
        log.source = m_text;
        PlayReader<Char> reader(log, m_expected);
        for (int p = takeFront(); p >= 0 && !stopped(); p = takeFront())
            reader.read(m_bounds[size_t(p)], m_bounds[size_t(p) + 1]);
        reader.finish();
        return log;
    }

    // The next part from the front, or -1 when none is left for it.
    int takeFront()
    {
        const std::lock_guard lock(m_mutex);
        return m_front < m_back && m_front < m_frontEnd ? m_front++ : -1;
    }
    // The next part from the back, or -1 when the front has reached it.
    int takeBack()
    {
        const std::lock_guard lock(m_mutex);
        return !m_closed && m_front < m_back ? --m_back : -1;
    }

    template<typename View> void findBounds(View source, int parts)
    {
        const auto end
            = [source](qsizetype i) { return unitAt(source, i) == u'\r' || unitAt(source, i) == u'\n'; };
        m_bounds.push_back(0);
        for (int p = 1; p < parts; ++p) {
            qsizetype at = qMax(m_bounds.back(), source.size() * p / parts);
            while (at < source.size() && !end(at))
                ++at;
            if (at < source.size())
                at += 1
                    + (unitAt(source, at) == u'\r' && at + 1 < source.size()
                        && unitAt(source, at + 1) == u'\n');
            m_bounds.push_back(at);
        }
        m_bounds.push_back(source.size());
    }

    int parts() const { return int(m_read.size()); }
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    // Reads part p and keeps it, unless another reading of it ended first.
    void readPart(int p)
    {
        const qsizetype from = m_bounds[size_t(p)];
        const qsizetype to = m_bounds[size_t(p) + 1];
        auto part = std::make_unique<LogContents>(
            readStretch(m_text, from, to, m_expected * (to - from) / qMax<qsizetype>(1, m_text.size())));
        LogContents *none = nullptr;
        if (m_read[size_t(p)].compare_exchange_strong(none, part.get(), std::memory_order_acq_rel))
            part.release();
    }

    const LogText m_text;
    const qsizetype m_expected;
    const std::atomic<bool> *const m_stop;
    std::vector<qsizetype> m_bounds;
    std::vector<std::atomic<LogContents *>> m_read; // by part, once read alone
    std::mutex m_mutex; // over the taking of parts only: nothing waits on a reading
    int m_front = 0;
    int m_back;
    int m_frontEnd = INT_MAX;
    bool m_closed = false; // the front is done: no more parts taken from the back
};

} // namespace

qint32 RecordStarts::at(qsizetype record) const
{
    if (m_parts.size() == 1)
        return m_parts.front()[size_t(record)];
    const auto part = std::upper_bound(m_ends.cbegin(), m_ends.cend(), record) - m_ends.cbegin();
    return m_parts[size_t(part)][size_t(record - (part == 0 ? 0 : m_ends.at(part - 1)))];
}

void RecordStarts::append(std::vector<qint32> part)
{
    if (part.empty())
        return;
    m_size += qsizetype(part.size());
    m_parts.push_back(std::move(part));
    m_ends.append(m_size);
}

qsizetype RecordStarts::capacity() const
{
    qsizetype room = 0;
    for (const std::vector<qint32> &part : m_parts)
        room += qsizetype(part.capacity());
    return room;
}

void RecordStarts::append(RecordStarts other)
{
    for (std::vector<qint32> &part : other.m_parts)
        append(std::move(part));
}

LogRow LogContents::row(qsizetype i) const
{
    if (records.size() == 0)
        return rows.at(i);
    return source.isBytes() ? recordRow<char>(source, records.at(i), int(i + 1))
                            : recordRow<char16_t>(source, records.at(i), int(i + 1));
}

PlayLineKind playLineKind(QStringView line)
{
    return linescan::finish(line, 0, line.size(), line.indexOf(u','), true).kind();
}

LogContents readPlayDatalog(const LogText &text, const std::atomic<bool> *stop)
{
    // A large log is read in parts, some by helper threads: when none can be had, or none
    // comes in time, this one reads them all.
    const PartPlan plan = planParts(text.size());
    if (plan.helpers == 0)
        return readStretch(text, 0, text.size(), expectedRecords(text));
    const auto read = std::make_shared<PartedRead>(text, plan.parts, stop);
    startHelpers(read, plan.helpers);
    return read->readAll();
}

void setHelperHook(std::function<void()> hook)
{
    helperHook() = std::move(hook);
}

LogContents readPlayDatalogInParts(const LogText &text, int parts, int fromFront)
{
    PartedRead read(text, qMax(1, parts), nullptr);
    read.setFrontEnd(fromFront);
    return read.readAll();
}

} // namespace marlow2::datalog
