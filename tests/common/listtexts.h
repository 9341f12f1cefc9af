#pragma once

// The texts of one column of a list box, row by row; the text a view lays out for a cell.

#include "ui/listbox.h"

#include <QLocale>
#include <QStringList>
#include <QStyledItemDelegate>

namespace marlow2::test {

// List: a ListBox, or another list that gives its rows' texts by rowCount() and cell().
template<typename List>
QStringList columnTexts(const List *list, int column = 0)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts.append(list->cell(row, column));
    return texts;
}

// The text a view lays out for a cell: what its delegate makes of the cell's data when it
// paints or measures the cell.
inline QString laidOutText(const QAbstractItemView *view, const QModelIndex &index)
{
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegate());
    return delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString();
}

template<typename List>
QString laidOutText(const List *list, int row, int column)
{
    return laidOutText(list, list->model()->index(row, column));
}

} // namespace marlow2::test
