#pragma once

// FileTypes: the six named file types by which every file dialog filters and file drops
// are accepted. A file dialog names its type by the display name; the filter offers each
// extension in both letter cases, since files from the players' FAT cards come in either.

#include <QString>
#include <QStringList>

namespace marlow2 {

struct FileType
{
    QString name; // display name, e.g. "Play List Files"
    QStringList extensions; // with the dot, e.g. {".pll"}; empty: any file

    // The dialog filter, e.g. "Play List Files (*.pll *.PLL)"; "Any (*)" for no extension.
    QString filter() const;
    // The name patterns, e.g. {"*.pll", "*.PLL"}; {"*"} for any file.
    QStringList patterns() const;
    // True when fileName ends with one of the extensions, in any letter case (always true
    // for a type without extensions).
    bool matches(const QString &fileName) const;
};

class FileTypes
{
public:
    static const FileType &ppllFiles(); // "Play List Files", .pll
    static const FileType &pprjFiles(); // "Prj File", .prj
    static const FileType &pAny(); // "Any"
    static const FileType &pText(); // "datafile", .txt .virizu .system
    static const FileType &Text() { return pText(); }
    static const FileType &pCSVfile(); // "CSV (Comma delimited)", .csv
    static const FileType &pTextFile(); // "Text file", .txt
    // All six, in their order.
    static QList<FileType> all();
};

} // namespace marlow2
