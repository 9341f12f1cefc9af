#include "controls/barcodeini.h"
#include "core/mediumreading.h"

#include "controls/companionfile.h"
#include "controls/directtrackcodes.h"
#include "core/bytes.h"
#include "core/inisection.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/textnumber.h"

#include <QFileInfo>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <utility>

namespace marlow2 {

namespace {

// Largest BARCODE.INI that is read: five codes of some forty characters on each of the 3001
// tracks of 41 playlists, and the command keys, fit.
constexpr qint64 kMaxBarcodeIniSize = qint64(128) << 20;

// Appends text as UTF-8; ASCII, which codes nearly always are, without a temporary.
void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *dst = out.data() + at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            out.resize(at);
            out += text.toUtf8();
            return;
        }
        dst[i] = char(c);
    }
}

void appendNumber(QByteArray &out, int value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr - digits);
}

// Writes the file in two passes over the same codes: first the BC lines, then the code
// sections, straight into one buffer.
class BarcodeWriter
{
public:
    explicit BarcodeWriter(qsizetype sizeHint)
    {
        m_out.reserve(sizeHint + 64);
        m_out.append(kBarcodeIniHeader.data(), kBarcodeIniHeader.size());
        m_out.append("\r\n\r\n[Barcode]\r\n");
    }

    // Pass 1 (BC lines) or pass 2 (sections) for the listed codes of one track.
    void addTrack(bool sections, QStringView codesText, int p, int t)
    {
        forEachListedCode(codesText, [&](QStringView code) {
            if (!isValidCode(code))
                return;
            if (!sections) {
                addBcLine(code);
                return;
            }
            m_out.append('[');
            appendUtf8(m_out, code);
            m_out.append("]\r\nplaylist=");
            appendNumber(m_out, p);
            m_out.append("\r\ntrack=");
            appendNumber(m_out, t);
            m_out.append("\r\n");
        });
    }

    void addKeys(bool sections, const QList<CommandKey> &keys)
    {
        for (const CommandKey &key : keys) {
            if (!isValidCode(key.code) || !isValidCode(key.action))
                continue;
            if (!sections) {
                addBcLine(key.code);
                continue;
            }
            m_out.append('[');
            appendUtf8(m_out, key.code);
            m_out.append("]\r\nrs232key=1\r\naction=");
            appendUtf8(m_out, key.action.isEmpty() ? QStringView(u"256") : QStringView(key.action));
            m_out.append("\r\n");
        }
    }

    QByteArray take() { return std::move(m_out); }

private:
    void addBcLine(QStringView code)
    {
        m_out.append("BC");
        appendNumber(m_out, m_n++);
        m_out.append('=');
        appendUtf8(m_out, code);
        m_out.append("\r\n");
    }

    QByteArray m_out;
    int m_n = 1;
};

// About the size of the file for codes texts of textSize characters in all: each code is
// written twice, with some 40 bytes of keys and numbers.
qsizetype sizeHint(qsizetype textSize)
{
    return textSize * 6;
}

bool namesPossibleFile(const QString &path)
{
    return !path.isEmpty() && isPlainFileName(QFileInfo(path).fileName());
}

BarcodeWriteStatus writeBarcode(const QString &path, const QByteArray &data, QString *error)
{
    if (!namesPossibleFile(path))
        return BarcodeWriteStatus::NoPath;
    return writeFileAtomically(path, data, error) ? BarcodeWriteStatus::Written : BarcodeWriteStatus::Failed;
}

} // namespace

QByteArray barcodeIniData(const QStringList &trackCodes, const QList<CommandKey> &keys)
{
    qsizetype textSize = 0;
    for (const QString &text : trackCodes)
        textSize += text.size();
    BarcodeWriter writer(sizeHint(textSize));
    for (bool sections : {false, true}) {
        for (int t = 0; t < trackCodes.size(); ++t)
            writer.addTrack(sections, trackCodes.at(t), 0, t);
        writer.addKeys(sections, keys);
    }
    return writer.take();
}

QByteArray barcodeIniData(const DirectTrackCodeStore &store, int tk, const QList<CommandKey> &keys)
{
    tk = std::clamp(tk, 0, DirectTrackCodeStore::kPlaylists);
    qsizetype textSize = 0;
    for (int p = 0; p < tk; ++p) {
        for (int t = 0; t < store.rs232CountArray(p); ++t)
            textSize += store.rs232Array(p, t).size();
    }
    BarcodeWriter writer(sizeHint(textSize));
    for (bool sections : {false, true}) {
        for (int p = 0; p < tk; ++p) {
            const int count = store.rs232CountArray(p);
            for (int t = 0; t < count; ++t)
                writer.addTrack(sections, store.rs232Array(p, t), p, t);
        }
        writer.addKeys(sections, keys);
    }
    return writer.take();
}

BarcodeWriteStatus saveBarcodeFile(const QString &path, const QStringList &trackCodes,
                                   const QList<CommandKey> &keys, QString *error)
{
    return writeBarcode(path, barcodeIniData(trackCodes, keys), error);
}

BarcodeWriteStatus saveBarcodeFile(const QString &path, const DirectTrackCodeStore &store, int tk,
                                   const QList<CommandKey> &keys, QString *error)
{
    return writeBarcode(path, barcodeIniData(store, tk, keys), error);
}

namespace {

// A code's text: UTF-8, or one character per byte when it is not valid UTF-8.
QString decodeCode(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return decodeName(bytes.toByteArray());
    }
    return QString::fromLatin1(bytes);
}

} // namespace

void parseBarcodeIni(const QByteArray &data, DirectTrackCodeStore &store, QList<CommandKey> &keys,
    QStringList *refusedKeys, QStringList *faults)
{
    // What tells a whole file: its [Barcode] section lists every code by a BC line, and each
    // code's section has its track or its action.
    QStringList found;
    int listedCodes = 0;
    int wholeSections = 0;
    bool barcodeSection = false;
    bool barcodeSeen = false;
    bool sectionOpen = false; // a code's section whose track or action has not come
    if (refusedKeys)
        refusedKeys->clear();
    store.clear();
    keys.clear();

    const QByteArrayView all(data);
    const qsizetype size = all.size();

    // The reading state. Views point into data; the current code is decoded once per
    // section and only when a track or an action uses it.
    QByteArrayView currentCode;
    QString currentCodeText;
    bool currentDecoded = true;
    QByteArrayView currentPlaylist;
    QByteArrayView previousPlaylist("0");
    QByteArrayView previousTrack("0");
    // The codes of the track named last, gathered here and given to the store once its run of
    // sections has ended (the store takes a copy: given at every line, a track of many codes
    // would be copied whole again for each of them).
    QString collected;
    int collectedPlaylist = -1;
    int collectedTrack = -1;
    const auto storeCollected = [&] {
        if (collectedPlaylist >= 0)
            store.setRs232Array(collectedPlaylist, collectedTrack, collected);
        collectedPlaylist = -1;
    };
    bool codeSectionSeen = false;

    const auto codeText = [&]() -> const QString & {
        if (!currentDecoded) {
            currentCodeText = decodeCode(currentCode);
            currentDecoded = true;
        }
        return currentCodeText;
    };
    const auto closeSection = [&] {
        if (sectionOpen)
            found << QStringLiteral("The code [%1] lacks its lines.").arg(codeText());
        sectionOpen = false;
    };

    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && all[end] != '\n' && all[end] != '\r')
            ++end;
        const QByteArrayView line = all.sliced(pos, end - pos);
        pos = end;
        if (pos < size && all[pos] == '\r')
            ++pos;
        if (pos < size && all[pos] == '\n')
            ++pos;

        if (line.isEmpty())
            continue;
        // A section line may have blanks round it, as a text editor leaves them.
        const QByteArrayView section = line.trimmed();
        if (isIniSectionLine(section)) {
            // The Barcode section opens the file; every later header is a code's, so a
            // code "Barcode" reads back too, also as the first code section.
            const bool first = !codeSectionSeen;
            codeSectionSeen = true;
            closeSection();
            barcodeSection = first && section == QByteArrayView("[Barcode]");
            if (barcodeSection) {
                barcodeSeen = true;
                continue;
            }
            currentCode = section.sliced(1, section.size() - 2);
            currentDecoded = false;
            sectionOpen = true;
        } else if (barcodeSection) {
            if (line.startsWith("BC"))
                ++listedCodes;
        } else if (line.startsWith("playlist=")) {
            currentPlaylist = line.sliced(9);
        } else if (line.startsWith("track=")) {
            const QByteArrayView trackText = line.sliced(6);
            if (std::exchange(sectionOpen, false))
                ++wholeSections;
            const qint64 p = leadingInteger(currentPlaylist);
            const qint64 t = leadingInteger(trackText);
            if (!DirectTrackCodeStore::isPlaylistIndex(p) || !DirectTrackCodeStore::isTrackIndex(t))
                continue; // no place in the store: skipped, never used as an index
            if (currentPlaylist == previousPlaylist && trackText == previousTrack) {
                collected += codeText();
            } else {
                storeCollected();
                collected = codeText();
            }
            collected += u',';
            previousPlaylist = currentPlaylist;
            previousTrack = trackText;
            collectedPlaylist = int(p);
            collectedTrack = int(t);
            store.setRs232CountArray(int(p), int(t) + 1);
        } else if (line.startsWith("action=")) {
            if (std::exchange(sectionOpen, false))
                ++wholeSections;
            // A command key's code never holds a comma (typing refuses it; the options
            // file separates code and action by one).
            if (codeText().contains(u',')) {
                if (refusedKeys)
                    refusedKeys->append(codeText());
            } else {
                keys.append({codeText(), decodeCode(line.sliced(7))});
            }
        }
        // "rs232key=", the header and unknown lines: nothing.
    }
    storeCollected();
    closeSection();
    if (faults) {
        if (data.trimmed().isEmpty()) {
            found = QStringList { QStringLiteral("The file is empty.") };
        } else {
            if (!barcodeSeen)
                found.prepend(QStringLiteral("The file lacks its [Barcode] section."));
            if (wholeSections < listedCodes)
                found << QStringLiteral("The file lists %1 codes but holds %2 of them.")
                             .arg(listedCodes)
                             .arg(wholeSections);
        }
        *faults = found;
    }
}

BarcodeReadStatus openBarcodeFile(const QString &path, DirectTrackCodeStore &store, QList<CommandKey> &keys,
    QStringList *refusedKeys, QStringList *faults)
{
    const QString found = existingCompanionFile(path);
    if (found.isEmpty())
        return BarcodeReadStatus::Missing;
    SourceJudgement judgement;
    const std::optional<QByteArray> data = readSourceFile(found, kMaxBarcodeIniSize, &judgement);
    if (judgement.fault == SourceFault::Missing)
        return BarcodeReadStatus::Missing;
    if (!data) {
        if (faults)
            *faults = QStringList { refusalSentence(found, judgement) };
        return BarcodeReadStatus::Unreadable;
    }
    const MediumReading reading;
    parseBarcodeIni(*data, store, keys, refusedKeys, faults);
    return BarcodeReadStatus::Read;
}

QString refusedCommandKeyMessage(const QString &code)
{
    return QStringLiteral("The command key \"") + code
        + QStringLiteral("\" of the barcode.ini holds a comma and was not read.");
}

} // namespace marlow2
