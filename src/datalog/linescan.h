#pragma once

// One pass over a play datalog's text: it splits the text into lines (ending at CR, LF or
// CR LF) and finds, in the same pass, what classes each line as a record: its first comma
// and its markers "-", "ERR", "DAY" and "VIRIZU" (letter case ignored). The characters
// that matter (line ends, ",", "-" and the markers' first letters) are found for 64
// characters at a time, as masks of bits; the lines are then taken from the masks, so that
// where one line ends never holds up the reading of the next. A marker is looked for in a
// line only when its first letter is there.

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
    quint64 cr = 0, lf = 0, commas = 0;
    quint64 marks = 0; // "-" and the markers' first letters
};

#if defined(__SSE2__)
// Sixteen characters as bytes, from character k of the chunk. "d" and "e" differ in their
// lowest bit only: one comparison finds both in either case.
inline void readSixteen(Chunk &chunk, __m128i bytes, int k)
{
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')),
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(folded, _mm_set1_epi8(1)), _mm_set1_epi8('e')),
            _mm_cmpeq_epi8(folded, _mm_set1_epi8('v'))));
    const auto bits = [](__m128i found) { return quint64(quint16(_mm_movemask_epi8(found))); };
    chunk.cr |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))) << k;
    chunk.lf |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))) << k;
    chunk.commas |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))) << k;
    chunk.marks |= bits(marks) << k;
}
#else
inline void readOne(Chunk &chunk, char16_t c, int k)
{
    const unsigned flags = c < 128 ? kFlags[c] : 0;
    const quint64 bit = quint64(1) << k;
    chunk.cr |= c == u'\r' ? bit : 0;
    chunk.lf |= c == u'\n' ? bit : 0;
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

// Calls line(ScannedLine) for each line of text, empty ones included, in order.
template<typename View, typename F> void scanLines(View text, F &&line)
{
    using namespace linescan;
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(unitsOf(text))>>;
    const Char *data = unitsOf(text);
    const qsizetype n = text.size();
    qsizetype start = 0; // of the line being read
    qsizetype comma = -1; // its first comma, once seen
    bool marked = false; // whether "-" or a marker's first letter was seen in it
    quint64 crBefore = 0; // 1 when the last character before the chunk is a CR
    Char tail[kChunk];
    for (qsizetype base = 0; base < n; base += kChunk) {
        const Char *chars = data + base;
        if (n - base < kChunk) {
            // The last characters, followed by NULs, which mark nothing.
            std::fill(std::copy(chars, data + n, tail), tail + kChunk, Char(0));
            chars = tail;
        }
        const Chunk chunk = readChunk(chars);
        // The LF of a CR LF ends no line: the CR has ended it.
        const quint64 crlf = chunk.lf & ((chunk.cr << 1) | crBefore);
        crBefore = chunk.cr >> (kChunk - 1);
        start += qsizetype(crlf & 1);
        quint64 ends = (chunk.cr | chunk.lf) & ~crlf;
        quint64 open = ~quint64(0); // the characters after the last line end in this chunk
        while (ends) {
            const int at = std::countr_zero(ends);
            ends &= ends - 1;
            const quint64 inLine = open & ((quint64(1) << at) - 1);
            const quint64 commas = chunk.commas & inLine;
            if (commas && comma < 0)
                comma = base + std::countr_zero(commas);
            marked = marked || (chunk.marks & inLine);
            line(finish(text, start, base + at, comma, marked));
            start = base + at + 1 + qsizetype((crlf >> at) >> 1 & 1);
            comma = -1;
            marked = false;
            open = ~((quint64(2) << at) - 1);
        }
        const quint64 commas = chunk.commas & open;
        if (commas && comma < 0)
            comma = base + std::countr_zero(commas);
        marked = marked || (chunk.marks & open);
    }
    if (start < n)
        line(finish(text, start, n, comma, marked));
}

} // namespace marlow2::datalog
