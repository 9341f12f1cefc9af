#pragma once

// One pass over a play datalog's text: it splits the text into lines (ending at CR, LF or
// CR LF) and finds, in the same pass, what classes each line as a record: its first comma
// and its markers "-", "ERR", "DAY" and "VIRIZU" (letter case ignored). The characters
// that matter (line ends, ",", "-" and the markers' first letters) are looked for eight at
// a time; a marker is looked for in a line only when its first letter is there.

#include "datalog/logreaders.h"

#include <QStringView>

#include <array>
#include <bit>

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

// True when the ASCII upper-case marker stands anywhere in line, ignoring letter case.
inline bool containsMarker(QStringView line, QLatin1StringView marker)
{
    const char16_t first = char16_t(marker.front().unicode());
    const qsizetype last = line.size() - marker.size();
    for (qsizetype i = 0; i <= last; ++i) {
        const char16_t c = line[i].unicode();
        if ((c & ~char16_t(0x20)) != first)
            continue;
        qsizetype k = 1;
        for (; k < marker.size(); ++k) {
            const char16_t d = line[i + k].unicode();
            const char16_t upper = d >= u'a' && d <= u'z' ? char16_t(d - 32) : d;
            if (upper != char16_t(marker[k].unicode()))
                break;
        }
        if (k == marker.size())
            return true;
    }
    return false;
}

inline ScannedLine finish(QStringView text, qsizetype start, qsizetype end, qsizetype comma, unsigned seen)
{
    using namespace Qt::StringLiterals;
    ScannedLine line { start, end - start, comma < 0 ? -1 : comma - start };
    const QStringView view = text.mid(start, end - start);
    line.dash = seen & Dash;
    line.err = (seen & LetterE) && containsMarker(view, "ERR"_L1);
    line.day = (seen & LetterD) && containsMarker(view, "DAY"_L1);
    line.virizu = (seen & LetterV) && containsMarker(view, "VIRIZU"_L1);
    return line;
}

} // namespace linescan

// Calls line(ScannedLine) for each line of text, empty ones included, in order.
template<typename F> void scanLines(QStringView text, F &&line)
{
    using namespace linescan;
    const char16_t *data = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype comma = -1;
    qsizetype skip = -1; // the LF of a CR LF
    unsigned seen = 0;
    // One character that the table marks.
    const auto marked = [&](qsizetype i, unsigned flag) {
        if (flag == LineEnd) {
            if (i == skip)
                return;
            line(finish(text, start, i, comma, seen));
            if (data[i] == u'\r' && i + 1 < n && data[i + 1] == u'\n')
                skip = i + 1;
            start = i + 1 + (skip == i + 1);
            comma = -1;
            seen = 0;
            return;
        }
        if (flag == Comma && comma < 0)
            comma = i;
        seen |= flag;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight characters at a time: most blocks hold nothing the table marks.
    // "," and "-" differ in their lowest bit only, as do "d" and "e": one comparison each.
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    const __m128i lowBit = _mm_set1_epi16(1);
    const __m128i lowerCase = _mm_set1_epi16(0x20);
    const __m128i signs = _mm_set1_epi16(short(u'-'));
    const __m128i de = _mm_set1_epi16(short(u'e'));
    const __m128i v = _mm_set1_epi16(short(u'v'));
    for (; i + 8 <= n; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i folded = _mm_or_si128(chars, lowerCase);
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(chars, cr), _mm_cmpeq_epi16(chars, lf));
        const __m128i commaOrDash = _mm_cmpeq_epi16(_mm_or_si128(chars, lowBit), signs);
        const __m128i letters
            = _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(folded, lowBit), de), _mm_cmpeq_epi16(folded, v));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ends, commaOrDash), letters)));
        while (mask) {
            const qsizetype at = i + std::countr_zero(mask) / 2;
            mask &= mask - 1;
            mask &= mask - 1; // both bytes of the character
            marked(at, kFlags[data[at]]);
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = data[i];
        if (c < 128 && kFlags[c])
            marked(i, kFlags[c]);
    }
    if (start < n)
        line(finish(text, start, n, comma, seen));
}

} // namespace marlow2::datalog
