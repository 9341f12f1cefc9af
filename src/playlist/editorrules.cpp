/*
 * Rules of the playlist editor that need no window. It picks a drop series from two flags and
 * lists the extensions each series accepts. It checks each dropped file, gives a new track's
 * defaults, corrects the number fields and builds the totals caption. checkDroppedFile builds on
 * dropExtension and acceptedExtensions, and the field rules read their text through cellNumber.
 */
#include "playlist/editorrules.h"

#include "core/filetexts.h"
#include "core/safefile.h"
#include "core/textnumber.h"
#include "core/visiblename.h"
#include "project/projectrules.h"

#include <algorithm>
#include <cmath>

namespace marlow2 {

DropSeries dropSeries(bool kiprabol, bool lurnabol)
{
    if (kiprabol)
        return DropSeries::Kipra;
    if (lurnabol)
        return DropSeries::Lurna;
    return DropSeries::NerkaRokta;
}

QStringList acceptedExtensions(DropSeries series)
{
    switch (series) {
    case DropSeries::Kipra:
        return { QStringLiteral("jpg"), QStringLiteral("mpg"), QStringLiteral("avi") };
    case DropSeries::Lurna:
        return { QStringLiteral("jpg"), QStringLiteral("mpg"), QStringLiteral("mp3"), QStringLiteral("avi") };
    case DropSeries::NerkaRokta:
        break;
    }
    return { QStringLiteral("jpg"), QStringLiteral("mpg"), QStringLiteral("avi"), QStringLiteral("mp4"),
        QStringLiteral("ts"), QStringLiteral("wmv"), QStringLiteral("mov") };
}

QString dropExtension(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

DropVerdict checkDroppedFile(const QString &fileName, DropSeries series, bool isFolder)
{
    DropVerdict verdict;
    verdict.extension = dropExtension(fileName);
    if (!hasNoControlChars(fileName)) {
        verdict.message = controlCharacterMessage(fileName);
        return verdict;
    }
    if (fileName.contains(QLatin1Char(' '))) {
        verdict.message = QStringLiteral("The filename ( ") + fileName
            + QStringLiteral(" ) cannot have spaces in the file name.");
        return verdict;
    }
    // NerkaRokta, which also covers the case where no series is chosen, takes the longer 16+3 name
    // rule; Kipra and Lurna take 8+3.
    const FileNameRule rule
        = series == DropSeries::NerkaRokta ? FileNameRule::SixteenPlusThree : FileNameRule::EightPlusThree;
    verdict.message = projectFileNameError(fileName, rule);
    if (!verdict.message.isEmpty())
        return verdict;
    // The extension comes from the name alone, so a folder named "clip.jpg" still fails here.
    if (isFolder || !acceptedExtensions(series).contains(verdict.extension)) {
        verdict.message
            = QStringLiteral("Player does not support the ( ") + fileName + QStringLiteral(" ) format.");
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

QString trackLimitMessage()
{
    return QStringLiteral("Playlist can support a maximum of 3000 tracks.");
}

QString defaultPlayTime(const QString &extension)
{
    return extension == QLatin1String("jpg") ? QStringLiteral("Second5") : QStringLiteral("Time1");
}

QString countFieldRule(const QString &text)
{
    // The all-zero test comes before any number is read, so "" and "000" become "1" rather than
    // reading as 0.
    if (isZeroNumber(text, kNumberFieldDigits))
        return QStringLiteral("1");
    if (cellNumber(text) > 9999)
        return QStringLiteral("9999");
    return text;
}

QString trackFieldRule(const QString &text, int rowCount)
{
    if (isZeroNumber(text, kNumberFieldDigits))
        return QStringLiteral("1");
    const qint64 value = cellNumber(text);
    if (value > 9999)
        return QStringLiteral("9999");
    // With no rows the clamp is skipped and "25" stays "25"; with 10 rows it becomes "10".
    if (rowCount > 0 && value > rowCount)
        return QString::number(rowCount);
    return text;
}

int startUpFlags(bool sleep, bool repeat)
{
    // The flags are separate bits: sleep with repeat gives 192, repeat alone 64.
    return (sleep ? 128 : 0) + (repeat ? 64 : 0);
}

QString trackCountText(int n)
{
    return QStringLiteral("Total: ") + QString::number(n)
        + (n < 2 ? QStringLiteral(" Track") : QStringLiteral(" Tracks"));
}

QString numberText(double x)
{
    // NaN, the infinities and -0.0 (which compares equal to 0.0) all give "0", so decimalText
    // never sees them.
    if (!std::isfinite(x) || x == 0.0)
        return QStringLiteral("0");
    return decimalText(x);
}

qint64 cellNumber(const QString &text)
{
    // Clamping to ±2^55 keeps a reading such as 1e30 inside qint64 before the cast, and trunc
    // rounds toward zero, so -3.7 gives -3.
    constexpr double limit = double(qint64(1) << 55);
    return qint64(std::trunc(std::clamp(leadingNumber(text), -limit, limit)));
}

} // namespace marlow2
