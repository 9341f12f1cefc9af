#pragma once

// The texts of one column of a list box, row by row.

#include "ui/listbox.h"

#include <QStringList>

namespace marlow2::test {

inline QStringList columnTexts(const ListBox *list, int column = 0)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts.append(list->cell(row, column));
    return texts;
}

} // namespace marlow2::test
