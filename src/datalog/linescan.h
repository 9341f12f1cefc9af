#pragma once

// One pass over a play datalog's text: it finds its records (the lines, ending at CR, LF or
// CR LF, that hold a comma) and, in the same pass, what classes each: its first comma and
// its markers "-", "ERR", "DAY" and "VIRIZU" (letter case ignored). The characters that
// matter (line ends, ",", "-" and the markers' first letters) are found for 64 characters
// at a time, as masks of bits; the lines are then taken from the masks, so that where one
// line ends never holds up the reading of the next. A marker is looked for in a line only
// when its first letter is there.

#include "datalog/logreaders.h"

#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlow2::datalog {

struct ScannedLine
{
    qsizetype start = 0; // in the text
    qsizetype length = 0;
    qsizetype comma = -1; // the first comma, in the line; -1 for none
    bool dash = false, err = false, day = false, virizu = false;

    // The one rule that classes a record: "-" without "ERR" and "DAY" is a header, then
    // "ERR" an error, "DAY" a day line, "VIRIZU" a sync event, else a play.
    PlayLineKind kind() const
    {
        if (dash && !err && !day)
            return PlayLineKind::Header;
        if (err)
            return PlayLineKind::Error;
        if (day)
            return PlayLineKind::Day;
        if (virizu)
            return PlayLineKind::SyncEvent;
        return PlayLineKind::Play;
    }
};

namespace linescan {

enum Flag : unsigned char {
    LineEnd = 1,
    Comma = 2,
    Dash = 4,
    LetterE = 8,
    LetterD = 16,
    LetterV = 32,
};

inline constexpr std::array<unsigned char, 128> kFlags = [] {
    std::array<unsigned char, 128> flags {};
    flags['\r'] = LineEnd;
    flags['\n'] = LineEnd;
    flags[','] = Comma;
    flags['-'] = Dash;
    flags['E'] = flags['e'] = LetterE;
    flags['D'] = flags['d'] = LetterD;
    flags['V'] = flags['v'] = LetterV;
    return flags;
}();

// Character i of a text held as Latin-1 bytes or as UTF-16.
inline char16_t unitAt(QLatin1StringView text, qsizetype i)
{
    return char16_t(uchar(text.data()[i]));
}
inline char16_t unitAt(QStringView text, qsizetype i)
{
    return text.utf16()[i];
}

// True when the ASCII upper-case marker stands anywhere in line, ignoring letter case.
template<typename View> bool containsMarker(View line, QLatin1StringView marker)
{
    const char16_t first = char16_t(marker.front().unicode());
    const qsizetype last = line.size() - marker.size();
    for (qsizetype i = 0; i <= last; ++i) {
        const char16_t c = unitAt(line, i);
        if ((c & ~char16_t(0x20)) != first)
            continue;
        qsizetype k = 1;
        for (; k < marker.size(); ++k) {
            const char16_t d = unitAt(line, i + k);
            const char16_t upper = d >= u'a' && d <= u'z' ? char16_t(d - 32) : d;
            if (upper != char16_t(marker[k].unicode()))
                break;
        }
        if (k == marker.size())
            return true;
    }
    return false;
}

// The line [start, end) of text, with its first comma (in the text; -1 for none). Its
// markers are looked for only when marked: when "-" or a marker's first letter is in it.
template<typename View> Q_NEVER_INLINE void findMarkers(ScannedLine &line, View text);

template<typename View>
Q_ALWAYS_INLINE ScannedLine finish(View text, qsizetype start, qsizetype end, qsizetype comma, bool marked)
{
    ScannedLine line { start, end - start, comma < 0 ? -1 : comma - start };
    if (marked) [[unlikely]]
        findMarkers(line, text);
    return line;
}

// The markers of a line that holds "-" or a marker's first letter.
template<typename View> Q_NEVER_INLINE void findMarkers(ScannedLine &line, View text)
{
    using namespace Qt::StringLiterals;
    const qsizetype start = line.start;
    const qsizetype end = line.start + line.length;
    const View view = text.mid(start, end - start);
    unsigned seen = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = unitAt(view, i);
        seen |= c < 128 ? kFlags[c] : 0;
    }
    line.dash = seen & Dash;
    line.err = (seen & LetterE) && containsMarker(view, "ERR"_L1);
    line.day = (seen & LetterD) && containsMarker(view, "DAY"_L1);
    line.virizu = (seen & LetterV) && containsMarker(view, "VIRIZU"_L1);
}

// The text is read in chunks of 64 characters; bit k of each mask stands for the chunk's
// character k.
inline constexpr qsizetype kChunk = 64;

struct Chunk
{
    quint64 ends = 0; // CR and LF
    quint64 commas = 0;
    quint64 marks = 0; // "-" and the markers' first letters
};

#if defined(__SSE2__)
// Sixteen characters as bytes, from character k of the chunk. "d" and "e" differ in their
// lowest bit only: one comparison finds both in either case.
inline void readSixteen(Chunk &chunk, __m128i bytes, int k)
{
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i ends = _mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')),
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(folded, _mm_set1_epi8(1)), _mm_set1_epi8('e')),
            _mm_cmpeq_epi8(folded, _mm_set1_epi8('v'))));
    const auto bits = [](__m128i found) { return quint64(quint16(_mm_movemask_epi8(found))); };
    chunk.ends |= bits(ends) << k;
    chunk.commas |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))) << k;
    chunk.marks |= bits(marks) << k;
}
#else
inline void readOne(Chunk &chunk, char16_t c, int k)
{
    const unsigned flags = c < 128 ? kFlags[c] : 0;
    const quint64 bit = quint64(1) << k;
    chunk.ends |= flags & LineEnd ? bit : 0;
    chunk.commas |= flags & Comma ? bit : 0;
    chunk.marks |= flags & (Dash | LetterE | LetterD | LetterV) ? bit : 0;
}
#endif

inline Chunk readChunk(const char16_t *chars)
{
    Chunk chunk;
#if defined(__SSE2__)
    // Sixteen characters at a time, narrowed to bytes: a character above 0xFF becomes 0x00
    // or 0xFF, neither of which marks anything.
    for (int k = 0; k < kChunk; k += 16) {
        const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + k)),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + k + 8)));
        readSixteen(chunk, bytes, k);
    }
#else
    for (int k = 0; k < kChunk; ++k)
        readOne(chunk, chars[k], k);
#endif
    return chunk;
}

inline Chunk readChunk(const char *chars)
{
    Chunk chunk;
#if defined(__SSE2__)
    for (int k = 0; k < kChunk; k += 16)
        readSixteen(chunk, _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + k)), k);
#else
    for (int k = 0; k < kChunk; ++k)
        readOne(chunk, char16_t(uchar(chars[k])), k);
#endif
    return chunk;
}

} // namespace linescan

// The characters of a text held as Latin-1 bytes or as UTF-16.
inline const char *unitsOf(QLatin1StringView text)
{
    return text.data();
}
inline const char16_t *unitsOf(QStringView text)
{
    return text.utf16();
}

// Calls line(start, end, comma, marked) for the lines [start, end) of [from, to) of text
// that hold a comma (the records), in order: comma is the line's first comma, marked not 0
// when "-" or a marker's first letter is in the line. Positions count from the text's
// start; to is the text's end or follows a line end.
//
// Each CR and each LF ends a line: the LF of a CR LF ends an empty line, which holds no
// record.
template<typename View, typename F>
Q_ALWAYS_INLINE void splitRecords(View text, qsizetype from, qsizetype to, F &&line)
{
    using namespace linescan;
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(unitsOf(text))>>;
    const Char *data = unitsOf(text);
    qsizetype start = from; // of the line being read
    qsizetype comma = -1; // its first comma, once seen
    quint64 marked = 0; // not 0 once "-" or a marker's first letter was seen in it
    Char tail[kChunk];
    for (qsizetype base = from; base < to; base += kChunk) {
        const Char *chars = data + base;
        if (to - base < kChunk) [[unlikely]] {
            // The last characters, followed by NULs, which mark nothing.
            std::fill(std::copy(chars, data + to, tail), tail + kChunk, Char(0));
            chars = tail;
        }
        const Chunk chunk = readChunk(chars);
        // The commas and marks not yet given to a line: those after the last line end.
        quint64 commas = chunk.commas, marks = chunk.marks;
        for (quint64 ends = chunk.ends; ends; ends &= ends - 1) {
            const int at = std::countr_zero(ends);
            const quint64 upTo = ends ^ (ends - 1); // the characters up to the end, with it
            if (comma < 0 && (commas & upTo))
                comma = base + std::countr_zero(commas);
            if (comma >= 0)
                line(start, base + at, comma, marked | (marks & upTo));
            start = base + at + 1;
            comma = -1;
            marked = 0;
            commas &= ~upTo;
            marks &= ~upTo;
        }
        if (comma < 0 && commas)
            comma = base + std::countr_zero(commas);
        marked |= marks;
    }
    if (comma >= 0)
        line(start, to, comma, marked);
}

// Calls line(ScannedLine) for each line of text that holds a comma (each record), in order.
template<typename View, typename F> void scanLines(View text, F &&line)
{
    splitRecords(text, 0, text.size(), [&](qsizetype start, qsizetype end, qsizetype comma, quint64 marked) {
        line(linescan::finish(text, start, end, comma, marked != 0));
    });
}

} // namespace marlow2::datalog
