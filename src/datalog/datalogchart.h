#pragma once

// The bar chart of the play counts: drawn whole into a picture at every paint and then
// copied onto the canvas; the same picture is what printing puts on the page.

#include "datalog/logreaders.h"
#include "datalog/playstats.h"

#include <QImage>
#include <QList>
#include <QWidget>

class QScrollBar;

class QFontMetrics;

namespace marlow2 {

struct ChartInput
{
    QList<datalog::TrackCount> counts;
    QString clockText; // the hour filter, as clockText shows it
    QString fileNameText; // "File: " + the log's name
    QString dateText; // the date label's whole text
    datalog::LogFamily family = datalog::LogFamily::None;
    int windowWidth = 1000; // W and H: the main window's size
    int windowHeight = 600;
    // Of the canvas the picture is shown on, less what its scroll bar covers (0: as wide as
    // the picture).
    int canvasWidth = 0;
    int offset = 0; // the bars' vertical shift, 0 or negative
};

// Bar colours by row: red, green and blue, each 127 to 255 once picked, black until then.
struct BarColours
{
    QList<int> red, green, blue;
    // Gives the first rows new random colours, growing the table as needed.
    void pick(int rows);
    QColor colour(int row) const;
};

// The text beside a track's bar: its name (cut as shownText cuts it) and its count.
QString barLabel(const datalog::TrackCount &track);
// The same within width pixels of metrics: a name too long for it ends in "…", its count
// stays whole.
QString barLabel(const datalog::TrackCount &track, const QFontMetrics &metrics, int width);

// Draws the chart into picture; returns the total of the counts.
int drawChart(QImage &picture, const ChartInput &input, const BarColours &colours);

// The chart page's canvas: paints through paintChart, passes the wheel to the scroll bar.
class ChartCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget *parent = nullptr);
    void setScrollBar(QScrollBar *bar) { m_scrollBar = bar; }

Q_SIGNALS:
    // Emitted at every paint with the canvas's painter target: the page draws the chart.
    void paintChart(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QScrollBar *m_scrollBar = nullptr;
    int m_wheelRest = 0; // what the wheel gave short of a pixel, in 1/120 pixel
};

} // namespace marlow2
