/*
 * Builds the six file types on first use as function-local statics, each from a display name and a
 * semicolon-separated extension string. patterns, filter and matches all work from the extension
 * list, and an empty list means any file.
 */
#include "app/filetypes.h"

namespace marlow2 {

namespace {
// SkipEmptyParts turns "" into an empty list, which is how the Any type gets its meaning.
FileType make(const char *name, const char *extensions)
{
    FileType t;
    t.name = QString::fromUtf8(name);
    t.extensions = QString::fromUtf8(extensions).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return t;
}
} // namespace

QStringList FileType::patterns() const
{
    if (extensions.isEmpty())
        return { QStringLiteral("*") };
    QStringList result;
    for (const QString &ext : extensions) {
        // Each extension yields a lowercase pattern and an uppercase pattern; ".pll" gives "*.pll"
        // and "*.PLL".
        result.append(QLatin1Char('*') + ext.toLower());
        result.append(QLatin1Char('*') + ext.toUpper());
    }
    return result;
}

QString FileType::filter() const
{
    // For example, the datafile type gives "datafile (*.txt *.TXT *.virizu *.VIRIZU *.system
    // *.SYSTEM)".
    return name + QStringLiteral(" (") + patterns().join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::matches(const QString &fileName) const
{
    if (extensions.isEmpty())
        return true;
    for (const QString &ext : extensions) {
        // The size test needs at least one character before the extension, so a file named just
        // ".pll" does not match.
        if (fileName.endsWith(ext, Qt::CaseInsensitive) && fileName.size() > ext.size())
            return true;
    }
    return false;
}

const FileType &FileTypes::ppllFiles()
{
    static const FileType t = make("Play List Files", ".pll");
    return t;
}

const FileType &FileTypes::pprjFiles()
{
    static const FileType t = make("Prj File", ".prj");
    return t;
}

const FileType &FileTypes::pAny()
{
    static const FileType t = make("Any", "");
    return t;
}

const FileType &FileTypes::pText()
{
    static const FileType t = make("datafile", ".txt;.virizu;.system");
    return t;
}

const FileType &FileTypes::pCSVfile()
{
    static const FileType t = make("CSV (Comma delimited)", ".csv");
    return t;
}

const FileType &FileTypes::pTextFile()
{
    static const FileType t = make("Text file", ".txt");
    return t;
}

QList<FileType> FileTypes::all()
{
    // Returns copies of the statics, in the declared order.
    return { ppllFiles(), pprjFiles(), pAny(), pText(), pCSVfile(), pTextFile() };
}

} // namespace marlow2
