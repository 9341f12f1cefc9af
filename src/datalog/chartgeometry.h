#pragma once

// The bar chart's measures, as operators compare them between runs: bar thickness, row
// pitch and label size by the number of rows, bar length by the play count, and how far
// the chart scrolls. All in pixels; W and H are the main window's width and height.

namespace marlow2::datalog {

struct BarLayout
{
    int thickness = 0;
    int pitch = 0;
    int textSize = 10;
    bool operator==(const BarLayout &) const = default;
};

// By the number of rows n: 25 or more 6/14, 17-24 8/18, 13-16 10/20, 9-12 12/22,
// 5-8 24/34, 4 or less 46/56 with labels in size 12.
BarLayout barLayout(int rows);

// By the count c: 5 or less 2c, 6 to 450 c, 451 or more W - 650.
int barLength(int count, int windowWidth);

// The bars start at y 50 (+ i x pitch) and show down to the axis at H - 197.
constexpr int kFirstBarTop = 50;
inline int axisY(int windowHeight)
{
    return windowHeight - 197;
}

// The scroll bar shows when the bars run below H - 200; its maximum brings the last bar
// above the axis (0 when it is hidden).
bool chartScrolls(int rows, int windowHeight);
int chartScrollMaximum(int rows, int windowHeight);

} // namespace marlow2::datalog
