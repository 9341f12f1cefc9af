/*
 * Builds, parses, writes and reads the two USB update files. updateIniBytes renders the three
 * pairs as a fixed form, and parseUpdateIni reads back only its marked Replace, Delete and Copy
 * lines. The save functions write through writeFileAtomically, and openUSBupdateFile finds both
 * files by case-insensitive name. The mark and choice strings below are shared by the writer and
 * the parser, so changing one changes which lines the parser recognises.
 */
#include "playerconfig/usbupdatefiles.h"

#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace marlow2 {

namespace {

const QByteArray kChosen = "(*) ";
const QByteArray kOther = "( ) ";
const QByteArray kSeparator(49, '-');

const QByteArray kKeep = "Keep the files in Player unchanged";
const QByteArray kReplace = "Replace the files in Player by those in USB flash drive";
const QByteArray kDelete = "Delete the files";
const QByteArray kCopy = "Copy the files from USB flash drive to Player";
const QByteArray kDoNothing = "Do nothing";

// Each pair passes a value and its negation, so exactly one line of the pair gets "(*) " and the
// other gets "( ) ".
QByteArray mark(bool chosen)
{
    return chosen ? kChosen : kOther;
}

} // namespace

QByteArray updateIniBytes(const UsbUpdateSettings &settings)
{
    // With RadioButton1 true, the first pair reads "(*) Keep the files in Player unchanged" and
    // then "( ) Replace the files in Player by those in USB flash drive".
    const QList<QByteArray> lines = {
        "[update]",
        "",
        "USB host file update options:",
        "",
        kSeparator,
        "1. Files present in both Player and USB flash drive",
        "",
        mark(settings.RadioButton1) + kKeep,
        mark(!settings.RadioButton1) + kReplace,
        "",
        kSeparator,
        "2. Files present in Player only",
        "",
        mark(settings.RadioButton3) + kKeep,
        mark(!settings.RadioButton3) + kDelete,
        "",
        kSeparator,
        "3. Files present in USB flash drive only",
        "",
        mark(settings.RadioButton5) + kCopy,
        mark(!settings.RadioButton5) + kDoNothing,
        "",
        kSeparator,
    };
    return lines.join("\r\n");
}

QByteArray getlogIniBytes()
{
    return QByteArrayLiteral("getlog\r\n");
}

UsbUpdateSettings parseUpdateIni(const QByteArray &data, const UsbUpdateSettings &current)
{
    UsbUpdateSettings settings = current;
    for (const QByteArray &line : configfile::splitLines(data)) {
        // Only the Replace, Delete and Copy lines decide, since the Keep text appears in two
        // pairs. "(*) Replace…" means Replace was chosen, so RadioButton1 (Keep) becomes false,
        // while the Copy line maps straight to RadioButton5.
        if (line == kChosen + kReplace)
            settings.RadioButton1 = false;
        else if (line == kOther + kReplace)
            settings.RadioButton1 = true;
        else if (line == kChosen + kDelete)
            settings.RadioButton3 = false;
        else if (line == kOther + kDelete)
            settings.RadioButton3 = true;
        else if (line == kChosen + kCopy)
            settings.RadioButton5 = true;
        else if (line == kOther + kCopy)
            settings.RadioButton5 = false;
    }
    return settings;
}

ConfigWriteResult saveUSBupdateFile(const QString &path, const UsbUpdateSettings &settings)
{
    // A path that cannot name a file fails with an empty message.
    if (!configfile::namesFile(path))
        return ConfigWriteResult::failure({});
    QString reason;
    if (!writeFileAtomically(path, updateIniBytes(settings), &reason))
        return ConfigWriteResult::failure(kUpdateIniFailure, reason);
    return ConfigWriteResult::success();
}

ConfigWriteResult saveGetlogFile(const QString &path, bool getDatalog)
{
    if (!configfile::namesFile(path))
        return ConfigWriteResult::failure({});
    if (getDatalog) {
        QString reason;
        if (!writeFileAtomically(path, getlogIniBytes(), &reason))
            return ConfigWriteResult::failure(kGetlogIniFailure, reason);
        return ConfigWriteResult::success();
    }
    // The reader finds GETLOG.INI in any letter case, so every spelling goes; otherwise a
    // "getlog.ini" copied in from a card would turn the request back on at the next open.
    QFile::remove(path);
    // The listing includes hidden and system entries, so no spelling of the name escapes because
    // of its file attributes.
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            QFile::remove(folder.filePath(entry));
    }
    return ConfigWriteResult::success();
}

UsbUpdateSettings openUSBupdateFile(
    const QString &folderPath, const UsbUpdateSettings &current, QStringList *refusals)
{
    UsbUpdateSettings settings = current;
    // An empty or relative folder leaves current untouched, getDatalogCheckBox included.
    if (folderPath.isEmpty() || !QDir::isAbsolutePath(folderPath))
        return settings;
    const QString update = configfile::existingFileIgnoringCase(QDir(folderPath).filePath(kUpdateIniName));
    // An UPDATE.INI that was not found gives an empty path, which readConfigFile answers with
    // nothing and no refusal, so the three choices stay.
    if (const auto data = configfile::readConfigFile(update, refusals))
        settings = parseUpdateIni(*data, settings);
    // Once the folder path is absolute, the check box follows the folder even when UPDATE.INI is
    // absent or refused.
    settings.getDatalogCheckBox
        = !configfile::existingFileIgnoringCase(QDir(folderPath).filePath(kGetlogIniName)).isEmpty();
    return settings;
}

} // namespace marlow2
