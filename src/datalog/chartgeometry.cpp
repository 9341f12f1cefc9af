/*
 * Computes the bar chart's pixel measures from the row count, the play count and the window's
 * size. The scroll functions use barLayout's pitch, so the chart's height and its scroll range
 * follow the bar layout.
 */
#include "datalog/chartgeometry.h"

namespace marlow2::datalog {

BarLayout barLayout(int rows)
{
    if (rows >= 25)
        return { 6, 14, 10 };
    if (rows >= 17)
        return { 8, 18, 10 };
    if (rows >= 13)
        return { 10, 20, 10 };
    if (rows >= 9)
        return { 12, 22, 10 };
    if (rows >= 5)
        return { 24, 34, 10 };
    return { 46, 56, 12 };
}

int barLength(int count, int windowWidth)
{
    if (count <= 5)
        return 2 * count;
    if (count <= 450)
        return count;
    // Not bounded below: a width under 650 gives a length of zero or less.
    return windowWidth - 650;
}

bool chartScrolls(int rows, int windowHeight)
{
    return rows > 0 && rows * barLayout(rows).pitch + 51 > windowHeight - 200;
}

int chartScrollMaximum(int rows, int windowHeight)
{
    if (!chartScrolls(rows, windowHeight))
        return 0;
    // 30 rows at pitch 14 give 420 + 51 = 471; with H = 600 the maximum is 471 - 400 = 71.
    return rows * barLayout(rows).pitch + 51 - (windowHeight - 200);
}

} // namespace marlow2::datalog
