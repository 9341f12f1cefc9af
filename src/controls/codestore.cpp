/*
 * Keeps a list of codes texts and a separate count for each playlist index. An entry past the end
 * of its list reads as empty, so a list grows only when a non-empty text is set beyond its end.
 * Count and list size are set together only by setPlaylist; playlist() and operator== look only at
 * entries below the count.
 */
#include "controls/codestore.h"

namespace marlow2 {

void DirectTrackCodeStore::clear()
{
    for (QStringList &codes : m_codes)
        codes.clear();
    m_counts.fill(0);
}

int DirectTrackCodeStore::rs232CountArray(int p) const
{
    return isPlaylistIndex(p) ? m_counts[size_t(p)] : 0;
}

QString DirectTrackCodeStore::rs232Array(int p, int t) const
{
    if (!isPlaylistIndex(p) || !isTrackIndex(t))
        return {};
    const QStringList &codes = m_codes[size_t(p)];
    return t < codes.size() ? codes.at(t) : QString();
}

bool DirectTrackCodeStore::setRs232Array(int p, int t, const QString &codes)
{
    if (!isPlaylistIndex(p) || !isTrackIndex(t))
        return false;
    QStringList &entries = m_codes[size_t(p)];
    // Growing fills the gap with empty entries: t = 5 with "A," on an empty list resizes it to 6,
    // entries 0..4 empty.
    if (t >= entries.size()) {
        if (codes.isEmpty())
            return true; // an entry never set already reads as empty
        entries.resize(t + 1);
    }
    entries[t] = codes;
    return true;
}

bool DirectTrackCodeStore::setRs232CountArray(int p, int count)
{
    if (!isPlaylistIndex(p) || count < 0 || count > kTracks)
        return false;
    m_counts[size_t(p)] = count;
    return true;
}

QStringList DirectTrackCodeStore::playlist(int p) const
{
    QStringList codes;
    const int count = rs232CountArray(p);
    codes.reserve(count);
    for (int t = 0; t < count; ++t)
        codes.append(rs232Array(p, t));
    return codes;
}

bool DirectTrackCodeStore::setPlaylist(int p, const QStringList &codes)
{
    if (!isPlaylistIndex(p))
        return false;
    QStringList &entries = m_codes[size_t(p)];
    // 3005 codes keep the first 3001, and the count becomes 3001.
    entries = codes.size() > kTracks ? codes.first(kTracks) : codes;
    m_counts[size_t(p)] = int(entries.size());
    return true;
}

bool DirectTrackCodeStore::operator==(const DirectTrackCodeStore &other) const
{
    // Entries are compared through rs232Array, so an entry never set equals one set to empty.
    for (int p = 0; p < kPlaylists; ++p) {
        if (rs232CountArray(p) != other.rs232CountArray(p))
            return false;
        for (int t = 0; t < rs232CountArray(p); ++t) {
            if (rs232Array(p, t) != other.rs232Array(p, t))
                return false;
        }
    }
    return true;
}

} // namespace marlow2
