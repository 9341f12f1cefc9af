#pragma once

// The one test of an INI file's section line, for the files this program reads back
// (SCHEDULE.INI, BARCODE.INI).

#include <QByteArrayView>

namespace marlow2 {

// Whether a line, its surrounding blanks already cut off, is a section line: "[name]".
inline bool isIniSectionLine(QByteArrayView trimmed)
{
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

} // namespace marlow2
