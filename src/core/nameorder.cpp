#include "core/nameorder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace marlow2 {

namespace {

QCollator nameCollator()
{
    // The C locale's collator compares code points and knows no numbers: the names are
    // then ordered as in English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool nameLess(const QCollator &collator, const QString &a, const QString &b)
{
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

bool nameOrderLess(const QString &a, const QString &b)
{
    static thread_local const QCollator collator = nameCollator();
    return nameLess(collator, a, b);
}

void sortByName(QStringList &names)
{
    const QCollator collator = nameCollator();
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return nameLess(collator, a, b); });
}

} // namespace marlow2
