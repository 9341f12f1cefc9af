/*
 * Helpers for the player-file page that touch no widget. They map file names to row pictures and
 * texts, turn the connect dialog's host and port text into values, and pick the upload folder.
 * They also tell which upload rows are written afresh, check dropped names, and build the reboot
 * marker's and login files' bytes. The functions share no state; extension checks all go through
 * extensionOf.
 */
#include "playerfiles/filecontrolrules.h"

#include "core/safefile.h"
#include "core/textnumber.h"
#include "core/visiblename.h"
#include "deploy/generatedfiles.h"
#include "project/projectrules.h"

namespace marlow2::filecontrol {

namespace {

// Splits at the first dot, so "clip.tar.mp4" yields "tar.mp4" and gets no media picture; a name
// without a dot is its own extension.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

} // namespace

QString mediaPictureName(const QString &fileName)
{
    static const struct
    {
        const char *ext;
        const char *picture;
    } table[] = {
        { "jpg", "PhotoIcon" },
        { "mpg", "MPGicon" },
        { "mp3", "MP3icon" },
        { "avi", "AVIicon" },
        { "mp4", "AVIicon" },
        { "ts", "MPGicon" },
        { "wmv", "WMVicon" },
        { "mov", "MOVicon" },
    };
    // Lowered once so the lower-case table matches any letter case: "Clip.MP4" gives "mp4", then
    // AVIicon.
    const QString ext = extensionOf(fileName).toLower();
    for (const auto &row : table) {
        if (ext == QLatin1String(row.ext))
            return QString::fromLatin1(row.picture);
    }
    return {};
}

QString rowPictureName(const QString &fileName)
{
    const QString picture = mediaPictureName(fileName);
    return picture.isEmpty() ? QStringLiteral("INIicon") : picture;
}

QString remoteNameText(const QString &name)
{
    if (name.compare(QLatin1String("usr.kp4"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("pwd.kp4"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Temp file");
    return name;
}

QString portLineText(bool serverMode, int count, const QString &address, const QString &path)
{
    return (serverMode ? QStringLiteral("Server Port: ") : QStringLiteral("Player Port: "))
        + QString::number(count) + (count > 1 ? QStringLiteral(" Files - ") : QStringLiteral(" File - "))
        + address + visibleName(path);
}

QString hostFromText(const QString &hostText)
{
    QString host = hostText;
    const qsizetype at = host.indexOf(QLatin1String("ftp://"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        host.remove(at, 6);
    return host;
}

int portNumber(const QString &text)
{
    constexpr NumberRule kPortNumber { true, false, false, 2147483647.0 };
    // Example: "21abc" gives 21; "abc" gives 0.
    return int(marlow2::leadingInteger(text, kPortNumber));
}

QString uploadTargetFolder(bool serverMode, const QString &listedPath)
{
    if (!serverMode)
        return QStringLiteral("/media/");
    // a listed "/" is the root, not "//"
    return listedPath.endsWith(QLatin1Char('/')) ? listedPath : listedPath + QLatin1Char('/');
}

std::optional<deploy::GeneratedKind> generatedFileOf(
    const QString &name, const QString &path, bool projectWritten)
{
    using deploy::GeneratedKind;
    // A fixed name ends the lookup here, so it never reaches the PLL test below.
    if (const deploy::GeneratedFile *file = deploy::generatedFileNamed(name)) {
        // UPDATE.INI and GETLOG.INI go by card or drive only: such a row is a file to send.
        if (!deploy::isUpdateFile(file->kind))
            return file->kind;
        return std::nullopt;
    }
    const QString n = name.trimmed();
    // Example: "show.pll" with projectWritten set and a blank path is the playlist; the same row
    // with a path is sent as it is.
    if (projectWritten && path.trimmed().isEmpty()
        && extensionOf(n).compare(QLatin1String("PLL"), Qt::CaseInsensitive) == 0)
        return GeneratedKind::Playlist;
    return std::nullopt;
}

bool isRebootName(const QString &name)
{
    return name.compare(rebootName(), Qt::CaseInsensitive) == 0;
}

QString dropNameMessage(const QString &name)
{
    // Control characters are checked first, so a name with both a control character and a blank
    // gets only that message.
    if (!hasNoControlChars(name))
        return controlCharacterMessage(name);
    if (name.contains(QLatin1Char(' ')))
        return QStringLiteral("The filename ( ") + name
            + QStringLiteral(" ) cannot have spaces in the file name.");
    return projectFileNameError(name, FileNameRule::SixteenPlusThree);
}

QByteArray rebootFileBytes()
{
    return QByteArrayLiteral("Reboot File\n");
}

QByteArray loginFileBytes(const QString &text)
{
    // UTF-8 with a lone LF, no CR.
    return text.toUtf8() + '\n';
}

bool isSendable(const QString &text)
{
    return isSingleLine(text);
}

} // namespace marlow2::filecontrol
