// A log file loaded for the page: read whole, refused when it is no text to read, and handed
// to the reader of its kind.

#include "datalog/logreaders.h"

#include "core/sourcefile.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace marlow2::datalog {

QString LogText::fromUtf8(const char *bytes, qsizetype n)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes, n));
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

namespace {

// Whether the n bytes at p are all ASCII.
bool isAscii(const char *p, qsizetype n)
{
    qsizetype i = 0;
    quint64 high = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 v;
        std::memcpy(&v, p + i, sizeof v);
        high |= v;
    }
    for (; i < n; ++i)
        high |= uchar(p[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// The position of the first byte past ASCII among the n bytes at p, n when there is none.
qsizetype pastAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (uchar(p[i]) >= 0x80)
            return i;
    }
    return n;
}

// The bytes at the end of bytes that begin a UTF-8 character and are cut off before its
// end; 0 when the last character is whole (or the end is not UTF-8 at all).
qsizetype cutCharacter(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, n); ++back) {
        const uchar b = uchar(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a byte inside a character
        const qsizetype length = b >= 0xC2 && b <= 0xDF ? 2
            : b >= 0xE0 && b <= 0xEF                    ? 3
            : b >= 0xF0 && b <= 0xF4                    ? 4
                                                        : 0;
        return length > back ? back : 0;
    }
    return 0;
}

// The size of a large page of memory.
constexpr qsizetype kLargePage = qsizetype(2) << 20;

// Asks the system to back the whole large pages within bytes, not yet touched, by large
// pages: a log of megabytes then takes a few faults of its memory rather than one for every
// 4 KiB (the system may decline, and the memory is the same either way).
void preferLargePages(QByteArray &bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes.size() < 2 * kLargePage)
        return;
    const auto first = (quintptr(bytes.constData()) + kLargePage - 1) & ~quintptr(kLargePage - 1);
    const auto end = (quintptr(bytes.constData()) + quintptr(bytes.size())) & ~quintptr(kLargePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(bytes);
#endif
}

} // namespace

LoadedLog loadLogFile(const QString &path, qsizetype blockSize, const std::atomic<bool> *stop)
{
    // Only regular files: a device or a pipe could be read without end.
    SourceJudgement judgement;
    SourceIdentity opened;
    const int fd = openSourceFile(path, kAnySourceSize, EmptyFiles::Sent, &judgement, &opened);
    if (fd < 0)
        return { LogLoadError::CannotOpen, 0, {}, refusalSentence(path, judgement) };
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { LogLoadError::CannotOpen, 0, {}, {} };
    }
    const qint64 size = opened.size;
    if (size > kMaxLogSize)
        return { LogLoadError::TooLarge, size, {}, {} };
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    // The file's bytes, blockSize at a time, each block looked over while it is at hand: for
    // bytes past ASCII and, from the first of them on, whether it is UTF-8, up to the last
    // whole character read (a character cut by the end of a block is looked over with the
    // next). Room is left for a cut character's U+FFFD.
    bool ascii = true;
    qsizetype firstPastAscii = -1;
    bool utf8 = true; // the bytes up to checked, where a character begins (or where bytes that
                      // are not UTF-8 end)
    qsizetype checked = 0;
    QByteArray bytes(size + 3, Qt::Uninitialized);
    preferLargePages(bytes);
    qsizetype length = 0;
    for (;;) {
        if (stopped())
            return { LogLoadError::Stopped, size, {}, {} };
        if (length == bytes.size()) { // the file grew while it was read
            if (length > kMaxLogSize)
                return { LogLoadError::TooLarge, length, {}, {} };
            bytes.resize(length + blockSize);
        }
        const qint64 got = file.read(bytes.data() + length, qMin<qint64>(blockSize, bytes.size() - length));
        if (got < 0)
            return { LogLoadError::CannotOpen, size, {}, {} };
        if (got == 0)
            break;
        if (ascii && !isAscii(bytes.constData() + length, got)) {
            ascii = false;
            firstPastAscii = length + pastAscii(bytes.constData() + length, got);
        }
        length += got;
        if (ascii) {
            checked = length;
        } else if (utf8) {
            const QByteArrayView open = QByteArrayView(bytes).sliced(checked, length - checked);
            const qsizetype upTo = open.size() - cutCharacter(open);
            utf8 = open.first(upTo).isValidUtf8();
            checked += upTo;
        }
    }
    bytes.resize(length);
    if (length > kMaxLogSize)
        return { LogLoadError::TooLarge, length, {}, {} };
    if (!looksLikeText(bytes))
        return { LogLoadError::NotText, size, {}, {} };

    // ASCII is its own Latin-1; a file that is not UTF-8 is read as Latin-1 whole. A
    // character cut off at the end of a file of UTF-8 (a log copied while the player was
    // writing it) leaves it UTF-8, and reads as U+FFFD; without other characters past
    // ASCII the file tells nothing of UTF-8, and its last byte is a Latin-1 letter.
    const qsizetype cut = cutCharacter(bytes);
    const QByteArrayView whole = QByteArrayView(bytes).first(length - cut);
    const bool wholeAscii = ascii || firstPastAscii >= whole.size();
    // Bytes that are not UTF-8 within whole are not UTF-8 in it either; the blocks looked
    // over may have ended elsewhere than whole only where its end was cut.
    if (!wholeAscii && (utf8 ? checked != whole.size() : checked > whole.size()))
        utf8 = whole.isValidUtf8();
    if (wholeAscii || !utf8)
        return { LogLoadError::None, size, LogText::fromLatin1(std::move(bytes)), {} };
    if (cut > 0) {
        bytes.chop(cut);
        bytes.append("\xEF\xBF\xBD"); // within the room left
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return { LogLoadError::None, size, LogText::fromUtf8(std::move(bytes)), {} };
}

ReadLog readLogFile(const QString &path, LogKind kind, const std::atomic<bool> *stop)
{
    LoadedLog loaded = loadLogFile(path, kLogBlock, stop);
    ReadLog read { loaded.error, loaded.size, {}, loaded.refusal };
    if (loaded.error != LogLoadError::None)
        return read;
    switch (kind) {
    case LogKind::Play:
        read.log = readPlayDatalog(loaded.text, stop);
        break;
    case LogKind::Sync:
        read.log = readSyncLog(loaded.text.toString());
        break;
    case LogKind::System:
        read.log = readSystemFile(loaded.text.toString());
        break;
    }
    if (stop && stop->load())
        return { LogLoadError::Stopped, loaded.size, {}, {} };
    return read;
}

} // namespace marlow2::datalog
