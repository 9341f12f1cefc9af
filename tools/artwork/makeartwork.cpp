// Draws the program's pictures (icons, series pictures, chooser backdrop, About pictures)
// into the folder given as the first argument. The pictures are committed under
// resources/; run this again after changing a drawing:
//
//     QT_QPA_PLATFORM=offscreen build/tools/marlow2_artwork resources
//
// Every picture is our own simple drawing.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The shared palette. Glyphs take their edges, fills and badges from these colours, and kFolder
// also serves as the sun in the pictures glyph. kNavy is the dark end of the logo's gradient and
// the band colour of one header bar.
const QColor kBlue(0x2F, 0x6D, 0xB5);
const QColor kNavy(0x1E, 0x2F, 0x4F);
const QColor kOrange(0xF2, 0x8C, 0x28);
const QColor kGreen(0x3F, 0xA3, 0x4D);
const QColor kRed(0xD6, 0x45, 0x41);
const QColor kPurple(0x7E, 0x57, 0xC2);
const QColor kTeal(0x26, 0x9E, 0x9A);
const QColor kInk(0x3A, 0x3F, 0x47);
const QColor kFolder(0xF4, 0xC1, 0x4E);

// The output folder. main sets it from the first argument before any picture is saved, and save
// prefixes every file name with it.
QString g_out;

// Writes one picture into g_out, prints "wrote" or "FAILED" with the full path, and returns
// whether the write worked. Callers write save(...) && ok so that save runs first. A failed
// picture then does not stop the later ones, but the exit code still reports it.
bool save(const QImage &image, const QString &name)
{
    // The file name carries its own extension. With a null format, QImage::save picks the format
    // from that suffix.
    const QString path = g_out + QLatin1Char('/') + name;
    // Names ending in .jpg are written at quality 92. Every other name passes -1, which leaves
    // Qt's default quality.
    const bool ok = image.save(path, nullptr, name.endsWith(QLatin1String(".jpg")) ? 92 : -1);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Draws with a 32 x 32 design grid into a square of size pixels.
QImage icon(int size, const std::function<void(QPainter &)> &draw)
{
    // A premultiplied ARGB image filled with transparent, so only the drawn glyph shows on a
    // toolbar or menu.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32 x 32 design grid onto the real size. For a 16-pixel icon the factor is 0.5, so a
    // 1.4-unit pen comes out 0.7 pixels wide and a point at (24, 24) lands on pixel (12, 12).
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return image;
}

// ---- glyph parts, on the 32 x 32 grid ----

void page(QPainter &p, const QRectF &r, const QColor &edge = kInk)
{
    // A sheet of paper with its top-right corner folded down. The fold is 28 % of the width: a
    // page 19 units wide gets a fold of 5.32 units on both edges of the corner.
    QPainterPath path;
    const qreal fold = r.width() * 0.28;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(edge, 1.4));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // The fold is an open three-point path. Filling it closes it implicitly into the light
    // triangle that lies over the white page, and the pen draws only its two inner edges.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xDD, 0xE3, 0xEA));
    p.drawPath(corner);
}

// Draws lines rows spread evenly from the top edge of r to the bottom edge. With 3 lines in a
// rectangle 10 high, the rows fall at top, top + 5 and top + 10. With 4 lines in 12, the step is
// 4.
void listLines(QPainter &p, const QRectF &r, const QColor &color, int lines = 3)
{
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < lines; ++i) {
        // qMax keeps the divisor at 1 or more. A single line then sits on the top edge instead of
        // dividing by zero, and lines = 2 puts one row on each edge.
        const qreal y = r.top() + i * r.height() / qMax(1, lines - 1);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

// A right-pointing triangle set by size s around c. It spans 1.05 s across and 1.1 s high, and c
// lies 0.45 s from its left edge rather than at its centroid.
void playTriangle(QPainter &p, const QPointF &c, qreal s, const QColor &color)
{
    QPolygonF tri;
    tri << QPointF(c.x() - s * 0.45, c.y() - s * 0.55) << QPointF(c.x() + s * 0.6, c.y())
        << QPointF(c.x() - s * 0.45, c.y() + s * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(tri);
}

// The playlist document: a page with three blue rows, each led by an orange play triangle. The
// triangles sit at the same y values as the rows (10, 15 and 20, from a 10-high rectangle at y
// 10), so each marks its row.
void playlistDoc(QPainter &p)
{
    page(p, QRectF(5, 2.5, 19, 25));
    listLines(p, QRectF(12, 10, 8, 10), kBlue);
    playTriangle(p, QPointF(8.8, 10), 3.4, kOrange);
    playTriangle(p, QPointF(8.8, 15), 3.4, kOrange);
    playTriangle(p, QPointF(8.8, 20), 3.4, kOrange);
}

// A calendar sheet inside r. It has a red header band over the top 26 % of the height, two binder
// rings that stand 2.5 units above the top edge, and a 4 x 3 grid of day cells below the band.
void calendarDoc(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setBrush(kRed);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(r.left() + 0.7, r.top() + 0.7, r.width() - 1.4, r.height() * 0.26), 1.8, 1.8);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.25, r.top() - 2.5, 2.4, 5), 1, 1);
    p.drawRoundedRect(QRectF(r.right() - r.width() * 0.25 - 2.4, r.top() - 2.5, 2.4, 5), 1, 1);
    p.setBrush(QColor(0x8A, 0x94, 0xA3));
    // The grid leaves a 3-unit margin on each side, so a sheet 24 wide gets cells (24 - 6) / 4 =
    // 4.5 units apart. Each cell is shrunk by 1.6 units so gaps show between them.
    const qreal cellW = (r.width() - 6) / 4.0;
    const qreal top = r.top() + r.height() * 0.36;
    // The rows start at 36 % of the height and end 3 units above the bottom edge, shared out over
    // three rows.
    const qreal cellH = (r.bottom() - 3 - top) / 3.0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QRectF cell(
                r.left() + 3 + col * cellW + 0.6, top + row * cellH + 0.6, cellW - 1.6, cellH - 1.6);
            // One cell, in the middle row and third column, is blue to mark a chosen day. Every
            // other cell is grey.
            p.setBrush(row == 1 && col == 2 ? kBlue : QColor(0xB8, 0xC1, 0xCC));
            p.drawRect(cell);
        }
    }
}

// A folder in r. The back piece carries a tab over its left part, rising 3 units above the body,
// and is painted first. The front flap, from 35 % of the height down, is painted over it with a
// light-to-dark gradient, and its bottom corners are drawn 1 unit inward.
void folder(QPainter &p, const QRectF &r)
{
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.35, r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.45, r.top());
    back.lineTo(r.right(), r.top());
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(QPen(kFolder.darker(140), 1.2));
    p.setBrush(kFolder.darker(112));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(r.left(), r.top() + r.height() * 0.35);
    front.lineTo(r.right(), r.top() + r.height() * 0.35);
    front.lineTo(r.right() - 1, r.bottom());
    front.lineTo(r.left() + 1, r.bottom());
    front.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kFolder.lighter(115));
    g.setColorAt(1, kFolder);
    p.setBrush(g);
    p.drawPath(front);
}

// A diskette in colour. The top-right corner is cut 4 units on each side, a light shutter sits
// near the top with a darker slot in it, and a white label sits on the lower half.
void floppy(QPainter &p, const QRectF &r, const QColor &color)
{
    QPainterPath body;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - 4, r.top());
    body.lineTo(r.right(), r.top() + 4);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    p.setPen(QPen(color.darker(150), 1.2));
    p.setBrush(color);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xEC, 0xF1));
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + 1, r.width() * 0.45, r.height() * 0.3));
    p.setBrush(color.darker(130));
    p.drawRect(QRectF(r.left() + r.width() * 0.52, r.top() + 2.5, r.width() * 0.12, r.height() * 0.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(
        QRectF(r.left() + 3.5, r.top() + r.height() * 0.5, r.width() - 7, r.height() * 0.45), 1, 1);
}

// A green disc edged in white with a white plus sign whose arms reach half the radius from the
// centre. The draw functions here place it at (24, 24), over the bottom-right corner of the icon.
void plusBadge(QPainter &p, const QPointF &c, qreal radius = 6.5)
{
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(kGreen);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - radius * 0.5, c.y()), QPointF(c.x() + radius * 0.5, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - radius * 0.5), QPointF(c.x(), c.y() + radius * 0.5));
}

// A pencil whose point is at tip. After the -45 degree turn in Qt's y-down coordinates, the local
// x axis runs up and to the right, so the body extends up-right from the point. That body is the
// orange shaft, then the red end from 17 to 20 units along. save and restore hand the caller back
// its own transform.
void pencil(QPainter &p, const QPointF &tip)
{
    p.save();
    p.translate(tip);
    p.rotate(-45);
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(kOrange);
    p.drawRect(QRectF(4, -2.6, 13, 5.2));
    p.setBrush(QColor(0xF0, 0xD8, 0xB0));
    QPolygonF cone;
    cone << QPointF(0, 0) << QPointF(4, -2.6) << QPointF(4, 2.6);
    p.drawPolygon(cone);
    p.setBrush(kRed);
    p.drawRect(QRectF(17, -2.6, 3, 5.2));
    p.restore();
}

// A gear of 8 teeth built as 16 segments that alternate between the full radius r (the tooth tops)
// and 0.78 r (the gaps). Each segment covers 90 % of its 1/16 share of the circle, which leaves
// slanted flanks between the levels.
void gear(QPainter &p, const QPointF &c, qreal r, const QColor &color)
{
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = i * M_PI / teeth;
        const qreal rr = (i % 2 == 0) ? r : r * 0.78;
        const qreal a0 = angle - M_PI / (teeth * 2) * 0.9;
        const qreal a1 = angle + M_PI / (teeth * 2) * 0.9;
        const QPointF p0(c.x() + rr * std::cos(a0), c.y() + rr * std::sin(a0));
        const QPointF p1(c.x() + rr * std::cos(a1), c.y() + rr * std::sin(a1));
        // The first point starts the outline and every later one continues it, so the 16 segments
        // make one closed path.
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    // The centre hole is a circle of radius 0.32 r added to the same path. The odd-even fill rule
    // leaves it empty, so the background shows through.
    path.addEllipse(c, r * 0.32, r * 0.32);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(color.darker(140), 1.0));
    p.setBrush(color);
    p.drawPath(path);
}

// A wrench about the grid's centre, turned 45 degrees. The handle and a circular head are united,
// then a rectangle from the head's top is cut out as the jaw opening. save and restore keep the
// caller's transform.
void wrench(QPainter &p, const QColor &color)
{
    p.save();
    p.translate(16, 16);
    p.rotate(45);
    QPainterPath path;
    path.addRoundedRect(QRectF(-2.6, -4, 5.2, 17), 2, 2);
    QPainterPath head;
    head.addEllipse(QPointF(0, -8), 6.5, 6.5);
    QPainterPath jaw;
    jaw.addRect(QRectF(-2.2, -16, 4.4, 8));
    path = path.united(head).subtracted(jaw);
    p.setPen(QPen(color.darker(150), 1.1));
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
}

// ---- icons ----

void drawNewpll(QPainter &p)
{
    playlistDoc(p);
    plusBadge(p, QPointF(24, 24));
}
// The playlist page is shrunk to 80 % and shifted right, so that the folder drawn afterwards
// covers its lower part and it seems to stick out of the folder.
void drawOpenpll(QPainter &p)
{
    p.save();
    p.translate(4, -1);
    p.scale(0.8, 0.8);
    playlistDoc(p);
    p.restore();
    folder(p, QRectF(2, 12, 28, 17));
}
// The playlist save icon is a blue diskette with list rows on its label. The project version below
// differs only in colour.
void drawSavepll(QPainter &p)
{
    floppy(p, QRectF(3, 3, 26, 26), kBlue);
    listLines(p, QRectF(9, 19, 14, 6), kBlue);
}
// Save As is the same diskette with a pencil whose point sits at the bottom edge of the grid.
void drawSaveAspll(QPainter &p)
{
    drawSavepll(p);
    pencil(p, QPointF(17, 29));
}
void drawNewprj(QPainter &p)
{
    calendarDoc(p, QRectF(3, 5, 24, 23));
    plusBadge(p, QPointF(24, 24));
}
// A smaller calendar stands behind the folder, as the playlist page does in the open-playlist
// icon.
void drawOpenprj(QPainter &p)
{
    calendarDoc(p, QRectF(8, 3, 18, 15));
    folder(p, QRectF(2, 12, 28, 17));
}
void drawSaveprj(QPainter &p)
{
    floppy(p, QRectF(3, 3, 26, 26), kPurple);
    listLines(p, QRectF(9, 19, 14, 6), kPurple);
}
void drawSaveAsprj(QPainter &p)
{
    drawSaveprj(p);
    pencil(p, QPointF(17, 29));
}
// A plain rounded sheet with four list rows and the plus badge, shared by the menu icon and the
// toolbar icon.
void drawAddpll(QPainter &p)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 4, 22, 24), 2, 2);
    listLines(p, QRectF(8, 10, 12, 12), kBlue, 4);
    plusBadge(p, QPointF(24, 24));
}
// A flash drive about the grid's centre, tilted 35 degrees. Its connector with two contact holes
// is drawn first, so the blue body drawn after it overlaps its lower edge.
void drawUsb(QPainter &p)
{
    p.save();
    p.translate(16, 16);
    p.rotate(-35);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0xC9, 0xCF, 0xD6));
    p.drawRect(QRectF(-4.5, -15, 9, 8));
    p.setBrush(kInk);
    p.drawRect(QRectF(-2.6, -13, 1.8, 2));
    p.drawRect(QRectF(0.8, -13, 1.8, 2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(-6.5, -7, 13, 21), 2.5, 2.5);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0, 7), 2, 2);
    p.restore();
}
// Two 150-degree arcs of one circle, with 30-degree gaps between them, form the circular arrows.
// Qt counts arc angles in sixteenths of a degree, hence the factor 16. An arrowhead is drawn by
// each gap.
void drawSync(QPainter &p)
{
    p.setPen(QPen(kTeal, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 150 * 16);
    p.drawArc(QRectF(6, 6, 20, 20), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    QPolygonF a1;
    a1 << QPointF(2.5, 13) << QPointF(10, 13) << QPointF(6.2, 19);
    QPolygonF a2;
    a2 << QPointF(29.5, 19) << QPointF(22, 19) << QPointF(25.8, 13);
    p.drawPolygon(a1);
    p.drawPolygon(a2);
}
// A framed bar chart. Each bar has its foot at y 26 and rises by its own height, 5 units right of
// the one before.
void drawLogReader(QPainter &p)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 2, 2);
    p.setPen(Qt::NoPen);
    const QColor bars[] = { kBlue, kGreen, kOrange, kRed };
    const qreal heights[] = { 10, 16, 7, 20 };
    for (int i = 0; i < 4; ++i) {
        p.setBrush(bars[i]);
        // The top of each bar is 26 minus its height, so the height of 20 reaches y 6.
        p.drawRect(QRectF(7 + i * 5, 26 - heights[i], 3.6, heights[i]));
    }
}
// A globe, with meridian ellipse, equator and two parallels, plus a thick handle that makes it
// read as a magnifier.
void drawIpLocator(QPainter &p)
{
    p.setPen(QPen(kBlue.darker(120), 1.4));
    p.setBrush(QColor(0xD6, 0xE6, 0xF7));
    p.drawEllipse(QRectF(3, 3, 20, 20));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(9, 3, 8, 20));
    p.drawLine(QPointF(3, 13), QPointF(23, 13));
    p.drawLine(QPointF(5, 8), QPointF(21, 8));
    p.drawLine(QPointF(5, 18), QPointF(21, 18));
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21, 21), QPointF(28, 28));
}
// A dark remote with a red power button and two columns of three grey keys, 5 units apart.
void drawRemote(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x4A, 0x52, 0x5E));
    p.drawRoundedRect(QRectF(9, 2, 14, 28), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(16, 7), 2.4, 2.4);
    p.setBrush(QColor(0xD0, 0xD6, 0xDD));
    for (int row = 0; row < 3; ++row) {
        p.drawEllipse(QPointF(13, 14 + row * 5), 1.6, 1.6);
        p.drawEllipse(QPointF(19, 14 + row * 5), 1.6, 1.6);
    }
}
void drawPll(QPainter &p)
{
    playlistDoc(p);
}
// One gear across almost the whole grid: a radius of 13 about the centre leaves 3 units at each
// edge.
void drawOptions(QPainter &p)
{
    gear(p, QPointF(16, 16), 13, QColor(0x8A, 0x94, 0xA3));
}

// ---- toolbar items ----

void drawOpenPLLB(QPainter &p)
{
    // A folder with a large blue play triangle on its flap.
    folder(p, QRectF(2, 6, 28, 22));
    playTriangle(p, QPointF(15, 19), 8, kBlue);
}
void drawEditPlaylist(QPainter &p)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 3, 22, 26), 2, 2);
    listLines(p, QRectF(8, 9, 12, 14), kBlue, 4);
    // The pencil's point at y 30 lets it stand slightly below the sheet's bottom edge at 29.
    pencil(p, QPointF(15, 30));
}
void drawSchedule(QPainter &p)
{
    calendarDoc(p, QRectF(3, 5, 26, 24));
}
// A calendar drawn small at the top left, so the clock can sit over its bottom-right corner.
void drawSchFile1(QPainter &p)
{
    calendarDoc(p, QRectF(2, 5, 22, 22));
    // a clock over the corner: a task at a time of day
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::white);
    // A white clock face with two blue hands: one points up to the 12 and one right to the 3.
    p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
    p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(23, 23), QPointF(23, 18));
    p.drawLine(QPointF(23, 23), QPointF(26.5, 23));
}
// A smaller gear in the top-right area with the turned wrench drawn over it.
void drawTools(QPainter &p)
{
    gear(p, QPointF(21, 11), 8.5, QColor(0x8A, 0x94, 0xA3));
    wrench(p, kBlue);
}
// A memory card from top to bottom: the cut corner, the contacts and the label.
void memoryCard(QPainter &p, qreal top, qreal bottom)
{
    // The card outline is cut 5 units at the top-left corner. The whole shape spans x 6 to 26 and
    // runs from top to bottom.
    QPainterPath card;
    card.moveTo(6, top + 5);
    card.lineTo(11, top);
    card.lineTo(26, top);
    card.lineTo(26, bottom);
    card.lineTo(6, bottom);
    card.closeSubpath();
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(QColor(0x4A, 0x52, 0x5E));
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // Four orange contacts, 3.4 units apart, just under the top edge.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(12 + i * 3.4, top + 2, 2, 5));
    p.setBrush(Qt::white);
    // The label starts 10 units below the top and stops 3 above the bottom, so its height is
    // bottom - top - 13. A card from 3 to 29 gets a label 13 units high.
    p.drawRoundedRect(QRectF(9, top + 10, 14, bottom - top - 13), 1, 1);
}
void drawDeploy(QPainter &p)
{
    // The card starts at y 7, leaving the top of the grid for the arrow that points down into it.
    memoryCard(p, 7, 30);
    // the arrow into the card
    p.setBrush(kGreen);
    QPolygonF arrow;
    // A down-pointing arrow: a shaft from x 13 to 19, then a head from x 9 to 23 whose point
    // reaches y 14, over the card's top. The white pen keeps it apart from the dark card.
    arrow << QPointF(13, 0.5) << QPointF(19, 0.5) << QPointF(19, 7) << QPointF(23, 7) << QPointF(16, 14)
          << QPointF(9, 7) << QPointF(13, 7);
    p.setPen(QPen(Qt::white, 1.0));
    p.drawPolygon(arrow);
}

// ---- series pictures, 100 x 100 ----

QImage seriesPicture(const std::function<void(QPainter &)> &draw)
{
    // Series pictures are drawn directly in pixels on a 100 x 100 image, with no grid scaling. The
    // draw functions passed in use coordinates up to 100.
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // soft floor shadow
    QRadialGradient shadow(QPointF(50, 86), 40);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(50, 86), 42, 9);
    draw(p);
    return image;
}

// ---- file browser and places pictures ----

void drawBrowserFolder(QPainter &p)
{
    folder(p, QRectF(3, 7, 26, 20));
}
void drawBrowserDocument(QPainter &p)
{
    page(p, QRectF(7, 3, 18, 26));
    listLines(p, QRectF(10.5, 13, 11, 10), QColor(0xA9, 0xB4, 0xC3), 4);
}
// A drive box in a grey gradient with a slot line and a green light.
void drawPlaceDevices(QPainter &p)
{
    QLinearGradient g(0, 10, 0, 24);
    g.setColorAt(0, QColor(0xC8, 0xCC, 0xD2));
    g.setColorAt(1, QColor(0x8C, 0x92, 0x9C));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 10, 26, 13), 3, 3);
    p.setPen(QPen(QColor(0x64, 0x69, 0x73), 1.2));
    p.drawLine(QPointF(7, 19), QPointF(17, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(24, 19), 1.9, 1.9);
}
// A monitor with a blue gradient screen, a neck and a foot.
void drawPlaceDesktop(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x5A, 0x5F, 0x69));
    p.drawRoundedRect(QRectF(3, 5, 26, 18), 2, 2);
    QLinearGradient g(0, 7, 0, 21);
    g.setColorAt(0, kBlue.lighter(150));
    g.setColorAt(1, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(5, 7, 22, 14));
    p.setBrush(QColor(0x78, 0x7D, 0x87));
    p.drawRect(QRectF(14, 23, 4, 4));
    p.drawRoundedRect(QRectF(9, 26.5, 14, 2.5), 1, 1);
}
// A folder with a page rising out of it and two white rows on its flap.
void drawPlaceDocuments(QPainter &p)
{
    folder(p, QRectF(3, 7, 26, 20));
    page(p, QRectF(10, 3, 13, 13));
    listLines(p, QRectF(8, 18, 16, 5), Qt::white, 2);
}
void drawPlaceContents(QPainter &p)
{
    folder(p, QRectF(3, 7, 26, 20));
    playTriangle(p, QPointF(16, 19.5), 8, Qt::white);
}
// A strip of film. Five holes along the top and five along the bottom are at x 5, 10, 15, 20 and
// 25, with a blue frame between the rows.
void drawPlaceMovies(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0x37, 0x37, 0x3E));
    p.drawRoundedRect(QRectF(3, 6, 26, 20), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEB, 0xEB, 0xF0));
    for (int x = 5; x <= 25; x += 5) {
        p.drawRect(QRectF(x, 7.5, 2.5, 2.5));
        p.drawRect(QRectF(x, 22, 2.5, 2.5));
    }
    QLinearGradient g(0, 11, 0, 21);
    g.setColorAt(0, kBlue.lighter(150));
    g.setColorAt(1, kBlue);
    p.setBrush(g);
    p.drawRect(QRectF(6, 11.5, 20, 9));
}
// A framed picture: a sky, the sun in the folder colour, and a range of green hills.
void drawPlacePictures(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 6, 26, 20), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x96, 0xC8, 0xF5));
    p.drawRect(QRectF(5.5, 8.5, 21, 15));
    p.setBrush(kFolder);
    p.drawEllipse(QPointF(21, 12.5), 2.3, 2.3);
    QPainterPath hills;
    hills.moveTo(5.5, 23.5);
    hills.lineTo(12, 15);
    hills.lineTo(17, 20);
    hills.lineTo(20, 17);
    hills.lineTo(26.5, 23.5);
    hills.closeSubpath();
    p.setBrush(kGreen);
    p.drawPath(hills);
}
// Two note heads, one stem each, and a slanted beam joining the stem tops.
void drawPlaceMusic(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kPurple);
    p.drawEllipse(QPointF(10, 24), 4.2, 3.2);
    p.drawEllipse(QPointF(23, 21), 4.2, 3.2);
    p.drawRect(QRectF(12.6, 7, 2, 17));
    p.drawRect(QRectF(25.6, 4, 2, 17));
    QPainterPath beam;
    beam.moveTo(12.6, 7);
    beam.lineTo(27.6, 4);
    beam.lineTo(27.6, 8);
    beam.lineTo(12.6, 11);
    beam.closeSubpath();
    p.drawPath(beam);
}

// A box seen at an angle from front, the front rectangle. The top and side faces are shifted depth
// to the right and 0.6 depth up. The top is lighter and the side darker than the body colour. The
// front is painted last so its rounded edge covers the seams.
void deviceBox(QPainter &p, const QRectF &front, qreal depth, const QColor &body)
{
    // top face
    QPolygonF top;
    top << front.topLeft() << QPointF(front.left() + depth, front.top() - depth * 0.6)
        << QPointF(front.right() + depth, front.top() - depth * 0.6) << front.topRight();
    // side face
    QPolygonF side;
    side << front.topRight() << QPointF(front.right() + depth, front.top() - depth * 0.6)
         << QPointF(front.right() + depth, front.bottom() - depth * 0.6) << front.bottomRight();
    p.setPen(QPen(body.darker(170), 1.0));
    p.setBrush(body.lighter(135));
    p.drawPolygon(top);
    p.setBrush(body.darker(125));
    p.drawPolygon(side);
    QLinearGradient g(front.topLeft(), front.bottomLeft());
    g.setColorAt(0, body.lighter(110));
    g.setColorAt(1, body.darker(110));
    p.setBrush(g);
    p.drawRoundedRect(front, 2, 2);
}

// A small light of radius 2.4 with a radial glow that is brighter at its centre and a darker rim.
void led(QPainter &p, const QPointF &c, const QColor &color)
{
    QRadialGradient glow(c, 4);
    glow.setColorAt(0, color.lighter(150));
    glow.setColorAt(1, color);
    p.setPen(QPen(color.darker(160), 0.6));
    p.setBrush(glow);
    p.drawEllipse(c, 2.4, 2.4);
}

// ---- the deploy page: the INI row and the four targets ----

void drawIni(QPainter &p)
{
    // A page with a short heading bar and three orange rows beneath it.
    page(p, QRectF(5, 2.5, 21, 27));
    p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 10), QPointF(15, 10)); // [section]
    listLines(p, QRectF(9, 16, 12, 8), kOrange, 3);
}
void drawCard(QPainter &p)
{
    memoryCard(p, 3, 29);
}
// A small player box, 5 units deep, with a slot and a green light. Two arcs above its right side
// stand for the network.
void drawPlayerTarget(QPainter &p)
{
    deviceBox(p, QRectF(3, 12, 22, 15), 5, QColor(0x3C, 0x44, 0x50));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x15, 0x18, 0x1D));
    p.drawRoundedRect(QRectF(6, 22, 10, 1.6), 0.8, 0.8);
    led(p, QPointF(21, 22.8), kGreen);
    // the network above it
    p.setPen(QPen(kBlue, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Both arcs cover 50 degrees starting at 20, one from a circle 14 across and one from a circle
    // 7 across, so they nest like signal waves.
    p.drawArc(QRectF(15, 0, 14, 14), 20 * 16, 50 * 16);
    p.drawArc(QRectF(18.5, 3.5, 7, 7), 20 * 16, 50 * 16);
}
// Three stacked server units, 8.5 units apart. Each has a light on its right, green on the top
// unit and teal on the others, and a short line on its left.
void drawServerTarget(QPainter &p)
{
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0xC9, 0xCF, 0xD6));
        p.drawRoundedRect(QRectF(6, 4 + i * 8.5, 20, 7), 1.5, 1.5);
        led(p, QPointF(22, 7.5 + i * 8.5), i == 0 ? kGreen : kTeal);
        p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 7.5 + i * 8.5), QPointF(15, 7.5 + i * 8.5));
    }
}

// The series pictures below are drawn in the 100-pixel space set up by seriesPicture.
// playerPicture also reuses this one, shrunk.
void drawKipraPlayer(QPainter &p)
{
    // a compact square player with a card slot
    deviceBox(p, QRectF(22, 38, 46, 44), 12, QColor(0x3C, 0x44, 0x50));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x15, 0x18, 0x1D));
    p.drawRoundedRect(QRectF(30, 70, 22, 3), 1, 1);
    led(p, QPointF(61, 71.5), kBlue.lighter(130));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(28, 45, 34, 5), 2, 2);
}

void drawLurnaPlayer(QPainter &p)
{
    // a slim, wide player with a small display
    deviceBox(p, QRectF(10, 56, 70, 22), 14, QColor(0xDA, 0xDE, 0xE3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1B, 0x2A, 0x1F));
    p.drawRoundedRect(QRectF(17, 62, 26, 10), 1.5, 1.5);
    p.setPen(QPen(kGreen.lighter(150), 1.2));
    p.drawLine(QPointF(20, 67), QPointF(38, 67));
    p.setPen(Qt::NoPen);
    led(p, QPointF(72, 67), kGreen);
    p.setBrush(QColor(0x9A, 0xA2, 0xAC));
    p.drawRoundedRect(QRectF(50, 64, 14, 3), 1, 1);
}

// The antenna and its signal arcs are drawn before the box, so the box's top face covers the
// antenna's foot.
void drawNerkaPlayer(QPainter &p)
{
    // a player with a wireless antenna
    p.setPen(QPen(QColor(0x2A, 0x2F, 0x36), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(66, 42), QPointF(74, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2A, 0x2F, 0x36));
    p.drawEllipse(QPointF(74, 10), 3, 3);
    p.setPen(QPen(kOrange, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(66, 2, 16, 16), 20 * 16, 60 * 16);
    p.drawArc(QRectF(62, -2, 24, 24), 25 * 16, 50 * 16);
    deviceBox(p, QRectF(16, 46, 58, 34), 12, QColor(0x2E, 0x35, 0x3F));
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(16, 72, 58, 4), 1, 1);
    led(p, QPointF(24, 55), kOrange);
    led(p, QPointF(32, 55), kGreen);
}

// A tall box with a red strip near its top and three ports, 10 pixels apart. Each port has a gold
// contact and a light, green for the first and light red for the other two.
void drawRoktaPlayer(QPainter &p)
{
    // a tall networked player with ports
    deviceBox(p, QRectF(30, 18, 34, 64), 12, QColor(0x33, 0x36, 0x3C));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(34, 24, 26, 4), 1.5, 1.5);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0x12, 0x14, 0x17));
        p.drawRect(QRectF(37, 38 + i * 10, 12, 7));
        p.setBrush(QColor(0xE0, 0xC0, 0x40));
        p.drawRect(QRectF(39, 39 + i * 10, 8, 1.4));
        led(p, QPointF(55, 41.5 + i * 10), i == 0 ? kGreen : kRed.lighter(120));
    }
}

// ---- logo ----

void drawLogo(QPainter &p, qreal size)
{
    // The logo is scaled to size throughout: a disc with a 4 % margin, a white rim 3.5 % of the
    // size thick, and a radial gradient lit from the upper left.
    const QRectF r(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QRadialGradient g(QPointF(size * 0.35, size * 0.3), size * 0.8);
    g.setColorAt(0, kBlue.lighter(140));
    g.setColorAt(1, kNavy);
    p.setPen(QPen(Qt::white, size * 0.035));
    p.setBrush(g);
    p.drawEllipse(r);
    // a play triangle made of three stacked bars: the playlist
    playTriangle(p, QPointF(size * 0.47, size * 0.5), size * 0.42, Qt::white);
    // A bold "2" in orange, at 30 % of the size in pixels, centred in a box at the lower right of
    // the disc. At size 100 the font is 30 pixels.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(size * 0.30));
    p.setFont(f);
    p.setPen(kOrange);
    p.drawText(
        QRectF(size * 0.55, size * 0.52, size * 0.34, size * 0.36), Qt::AlignCenter, QStringLiteral("2"));
}

QImage logo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawLogo(p, size);
    return image;
}

QImage backdrop()
{
    // RGB32 without alpha, since this picture is written as a .jpg. The gradient fills the whole
    // image, so it needs no clearing first.
    QImage image(550, 210, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 210);
    g.setColorAt(0, QColor(0x2A, 0x40, 0x62));
    g.setColorAt(1, QColor(0x0E, 0x18, 0x28));
    p.fillRect(image.rect(), g);
    // A translucent glow, centred near the top middle, laid over the gradient.
    QRadialGradient glow(QPointF(275, 60), 190);
    glow.setColorAt(0, QColor(0x6F, 0xA6, 0xE0, 90));
    glow.setColorAt(1, QColor(0x6F, 0xA6, 0xE0, 0));
    p.fillRect(image.rect(), glow);
    // Faint diagonal stripes 14 pixels wide and 44 apart. Each stripe climbs 210 pixels to the
    // right across the full height. Starting at x = -220 lets the stripes reach into the
    // bottom-left corner, and the limit of 600 carries them past the right edge at 550.
    p.setPen(QPen(QColor(255, 255, 255, 14), 14));
    for (int x = -220; x < 600; x += 44)
        p.drawLine(QPointF(x, 210), QPointF(x + 210, 0));
    return image;
}

QImage playerPicture()
{
    // A display on a stand with a small player in front, on a transparent background.
    QImage image(198, 166, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // the display
    p.setPen(QPen(QColor(0x22, 0x25, 0x2A), 1));
    p.setBrush(QColor(0x2B, 0x2F, 0x35));
    p.drawRoundedRect(QRectF(14, 6, 170, 106), 5, 5);
    // The screen gradient runs diagonally through three palette colours, with a translucent
    // highlight and a play triangle on top.
    QLinearGradient screen(20, 12, 178, 106);
    screen.setColorAt(0, QColor(0x3C, 0x8D, 0xD9));
    screen.setColorAt(0.55, QColor(0x7E, 0x57, 0xC2));
    screen.setColorAt(1, QColor(0xF2, 0x8C, 0x28));
    p.setPen(Qt::NoPen);
    p.setBrush(screen);
    p.drawRect(QRectF(21, 13, 156, 92));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(70, 50), 46, 30);
    playTriangle(p, QPointF(97, 59), 30, QColor(255, 255, 255, 220));
    // the stand
    p.setBrush(QColor(0x5A, 0x60, 0x68));
    p.drawRect(QRectF(91, 112, 16, 20));
    p.drawRoundedRect(QRectF(62, 130, 74, 6), 3, 3);
    // the player in front, with its cable
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(176, 128);
    cable.cubicTo(186, 124, 186, 116, 176, 112);
    p.drawPath(cable);
    // The player is drawn last with its 100-pixel coordinates shrunk to 72 % and moved to (116,
    // 98). The transform is not restored because nothing is drawn after it.
    p.translate(116, 98);
    p.scale(0.72, 0.72);
    drawKipraPlayer(p);
    return image;
}

// A 250 x 48 header bar of a Tools tab: a rounded band in color with the tab's glyph (on
// the 32 x 32 grid) on a white disc, its title and a short line under it.
QImage headerBar(const QColor &color, void (*glyph)(QPainter &), const QString &title, const QString &line)
{
    QImage image(250, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient band(0, 0, 0, 48);
    band.setColorAt(0, color.lighter(125));
    band.setColorAt(1, color.darker(115));
    QPainterPath shape;
    // The band is inset half a pixel so that the one-pixel outline falls on whole pixels inside
    // the image.
    shape.addRoundedRect(QRectF(0.5, 0.5, 249, 47), 8, 8);
    p.fillPath(shape, band);
    p.setPen(QPen(color.darker(140), 1));
    p.drawPath(shape);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QPointF(25, 24), 18, 18);
    p.save();
    p.translate(9, 8);
    glyph(p);
    p.restore();

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::white);
    // The title is in bold 18 pixels in the top part of the band. The line below it is in 10
    // pixels, slightly translucent, starting one pixel further right.
    p.drawText(QRectF(52, 4, 192, 24), Qt::AlignLeft | Qt::AlignVCenter, title);
    font.setBold(false);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 225));
    p.drawText(QRectF(53, 27, 192, 15), Qt::AlignLeft | Qt::AlignVCenter, line);
    return image;
}

// A 16 x 10 triangle pointing up, in ink colour, on a transparent background.
QImage marker()
{
    QImage image(16, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF tri;
    tri << QPointF(8, 1) << QPointF(15, 9.5) << QPointF(1, 9.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPolygon(tri);
    return image;
}

// The month calendar's arrows, 11 x 11: the arrow on the left half of the picture and its
// mask on the right half (black shows the arrow, white hides it).
QImage calendarArrow(bool left)
{
    // The picture is 22 x 11. The left square is filled with the shade gradient, and the right
    // square gets the arrow in black on white. The arrow's outline lives only in the mask, so the
    // mask is what gives the shaded square its arrow shape.
    const int side = 11;
    QImage image(2 * side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, side);
    shade.setColorAt(0, QColor(0x6E, 0x76, 0x82));
    shade.setColorAt(1, QColor(0x34, 0x3A, 0x44));
    p.fillRect(0, 0, side, side, shade);
    QPainterPath arrow;
    // The left arrow points left, with its tip at x 2 and its base at x 9. The right arrow mirrors
    // it.
    if (left) {
        arrow.moveTo(2, 5.5);
        arrow.lineTo(9, 1);
        arrow.lineTo(9, 10);
    } else {
        arrow.moveTo(9, 5.5);
        arrow.lineTo(2, 1);
        arrow.lineTo(2, 10);
    }
    arrow.closeSubpath();
    // Moving by side lets the arrow path keep its 0-to-11 coordinates while it is filled into the
    // right half.
    p.translate(side, 0);
    p.fillPath(arrow, Qt::black);
    return image;
}

} // namespace

// ---- remote-control keys: normal (1), hover (2) and pressed (3) faces ----

enum class KeyGlyph { Play, Stop, Next, Pause, Repeat, Mute, VolumeUp, VolumeDown };

// Draws a key symbol in ink, centred in r. Every size is a share of s, the shorter side of r, so
// the same symbol fits round keys and the square inside a pill. The pen starts off, so shapes are
// filled only. Repeat turns a pen on for its arc and then off again.
void keyGlyph(QPainter &p, KeyGlyph glyph, const QRectF &r, const QColor &ink)
{
    const QPointF c = r.center();
    const qreal s = qMin(r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (glyph) {
    case KeyGlyph::Play: {
        QPolygonF t;
        t << QPointF(c.x() - s * 0.16, c.y() - s * 0.22) << QPointF(c.x() + s * 0.24, c.y())
          << QPointF(c.x() - s * 0.16, c.y() + s * 0.22);
        p.drawPolygon(t);
        break;
    }
    case KeyGlyph::Stop:
        p.drawRect(QRectF(c.x() - s * 0.18, c.y() - s * 0.18, s * 0.36, s * 0.36));
        break;
    case KeyGlyph::Next: {
        QPolygonF t;
        t << QPointF(c.x() - s * 0.22, c.y() - s * 0.2) << QPointF(c.x() + s * 0.08, c.y())
          << QPointF(c.x() - s * 0.22, c.y() + s * 0.2);
        p.drawPolygon(t);
        // The bar right of the triangle makes the skip-to-next mark.
        p.drawRect(QRectF(c.x() + s * 0.1, c.y() - s * 0.2, s * 0.08, s * 0.4));
        break;
    }
    case KeyGlyph::Pause:
        p.drawRect(QRectF(c.x() - s * 0.28, c.y() - s * 0.28, s * 0.18, s * 0.56));
        p.drawRect(QRectF(c.x() + s * 0.1, c.y() - s * 0.28, s * 0.18, s * 0.56));
        break;
    case KeyGlyph::Repeat: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, s * 0.1));
        const QRectF loop(c.x() - s * 0.4, c.y() - s * 0.25, s * 0.8, s * 0.5);
        // The loop is an oval arc of 300 degrees starting at 30, which leaves a gap at its right
        // end. The head is drawn at that gap.
        p.drawArc(loop, 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPolygonF head;
        head << QPointF(loop.right() + s * 0.04, loop.top() - s * 0.02)
             << QPointF(loop.right() + s * 0.06, c.y() + s * 0.04)
             << QPointF(loop.right() - s * 0.22, c.y() - s * 0.08);
        p.drawPolygon(head);
        break;
    }
    case KeyGlyph::Mute: {
        QPolygonF speaker;
        speaker << QPointF(c.x() - s * 0.4, c.y() - s * 0.14) << QPointF(c.x() - s * 0.22, c.y() - s * 0.14)
                << QPointF(c.x() - s * 0.02, c.y() - s * 0.34) << QPointF(c.x() - s * 0.02, c.y() + s * 0.34)
                << QPointF(c.x() - s * 0.22, c.y() + s * 0.14) << QPointF(c.x() - s * 0.4, c.y() + s * 0.14);
        p.drawPolygon(speaker);
        p.setPen(QPen(ink, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        // Two crossing strokes right of the speaker mark it as muted.
        p.drawLine(QPointF(c.x() + s * 0.12, c.y() - s * 0.16), QPointF(c.x() + s * 0.4, c.y() + s * 0.16));
        p.drawLine(QPointF(c.x() + s * 0.12, c.y() + s * 0.16), QPointF(c.x() + s * 0.4, c.y() - s * 0.16));
        break;
    }
    case KeyGlyph::VolumeUp:
    // Both volume keys share a horizontal bar. Only VolumeUp adds the vertical bar that turns it
    // into a plus.
    case KeyGlyph::VolumeDown:
        p.drawRect(QRectF(c.x() - s * 0.26, c.y() - s * 0.06, s * 0.52, s * 0.12));
        if (glyph == KeyGlyph::VolumeUp)
            p.drawRect(QRectF(c.x() - s * 0.06, c.y() - s * 0.26, s * 0.12, s * 0.52));
        break;
    }
}

// A key of width x height: a round key (discs) or a pill (wide keys), in one of its faces.
QImage remoteKey(int width, int height, KeyGlyph glyph, int face)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor normal(0x4A, 0x52, 0x5E), hover(0x5E, 0x8F, 0xC9), pressed(0x2B, 0x4F, 0x7E);
    // Face 1 takes the normal colour and face 2 the hover colour. Any other value takes the
    // pressed colour, but only face 3 also reverses the shading and lowers the glyph.
    const QColor body = face == 1 ? normal : face == 2 ? hover : pressed;
    const QRectF r(0.5, 0.5, width - 1.0, height - 1.0);
    QLinearGradient shade(0, 0, 0, height);
    // A pressed face is dark at the top and light at the bottom, the reverse of the others, so it
    // looks pushed in.
    shade.setColorAt(0, face == 3 ? body.darker(115) : body.lighter(130));
    shade.setColorAt(1, face == 3 ? body.lighter(110) : body.darker(110));
    p.setBrush(shade);
    p.setPen(QPen(body.darker(150), 1));
    // Square sizes give round keys. Any other size gives a pill whose end radius is half its
    // height, so a 53 x 20 key has fully round ends of radius 10.
    if (width == height)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, height / 2.0, height / 2.0);
    // On a pill, the glyph goes into a square of the pill's height at its centre, so the symbol
    // keeps the size it would have on a round key that high.
    const QRectF inner = width == height ? r : QRectF(r.center().x() - height / 2.0, r.top(), height, height);
    // The pressed face moves the glyph down one pixel to go with its reversed shading.
    keyGlyph(p, glyph, face == 3 ? inner.translated(0, 1) : inner, Qt::white);
    return image;
}

int main(int argc, char **argv)
{
    // QPainter needs an application object to draw text with fonts on a QImage, even under the
    // offscreen platform.
    QGuiApplication app(argc, argv);
    // Without a folder argument nothing is drawn and the exit code is 2, apart from 1 for failed
    // writes.
    if (argc < 2) {
        std::fprintf(stderr, "usage: marlow2_artwork <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Creates the output folder and any missing parents, so a new path works.
    QDir().mkpath(g_out);
    bool ok = true;

    // The 18 menu icons, drawn at 16 pixels. Their names have no suffix, and .png is added when
    // they are saved.
    const struct
    {
        const char *name;
        void (*draw)(QPainter &);
    } menuIcons[] = {
        { "Newpll", drawNewpll },
        { "Openpll", drawOpenpll },
        { "Savepll", drawSavepll },
        { "SaveAspll", drawSaveAspll },
        { "Newprj", drawNewprj },
        { "Openprj", drawOpenprj },
        { "addpll", drawAddpll },
        { "Saveprj", drawSaveprj },
        { "SaveAsprj", drawSaveAsprj },
        { "USBupdateS", drawUsb },
        { "mrlS", drawSync },
        { "logReaderS", drawLogReader },
        { "ipLocatorS", drawIpLocator },
        { "zkremoteS", drawRemote },
        { "options", drawOptions },
        { "pll", drawPll },
        { "schFile1", drawSchFile1 },
        { "INIicon", drawIni },
    };
    for (const auto &m : menuIcons)
        ok = save(icon(16, m.draw), QString::fromUtf8(m.name) + QStringLiteral(".png")) && ok;

    // The 10 toolbar icons, drawn at 32 pixels. Here the names already carry .png and are saved as
    // they stand.
    const struct
    {
        const char *name;
        void (*draw)(QPainter &);
    } toolbarIcons[] = {
        { "openPLLB.png", drawOpenPLLB },
        { "addPllicon.png", drawAddpll },
        { "editplaylist2.png", drawEditPlaylist },
        { "schedule.png", drawSchedule },
        { "tools1.png", drawTools },
        { "depoly.png", drawDeploy },
        { "CFCards.png", drawCard },
        { "USBdr.png", drawUsb },
        { "zkPlayerS.png", drawPlayerTarget },
        { "viRizuS.png", drawServerTarget },
    };
    for (const auto &t : toolbarIcons)
        ok = save(icon(32, t.draw), QString::fromUtf8(t.name)) && ok;
    // The marker and the two calendar arrows have fixed sizes of their own and do not go through
    // icon.
    ok = save(marker(), QStringLiteral("triangle1.png")) && ok;
    ok = save(calendarArrow(true), QStringLiteral("gct_leftarrow.png")) && ok;
    ok = save(calendarArrow(false), QStringLiteral("gct_rightarrow.png")) && ok;

    // The file browser's 9 icons, drawn at 16 pixels like the menu icons. Their names already
    // carry .png.
    const struct
    {
        const char *name;
        void (*draw)(QPainter &);
    } browserIcons[] = {
        { "folder.png", drawBrowserFolder },
        { "document.png", drawBrowserDocument },
        { "devices.png", drawPlaceDevices },
        { "desktop.png", drawPlaceDesktop },
        { "documents.png", drawPlaceDocuments },
        { "content.png", drawPlaceContents },
        { "movie.png", drawPlaceMovies },
        { "photo.png", drawPlacePictures },
        { "music.png", drawPlaceMusic },
    };
    for (const auto &b : browserIcons)
        ok = save(icon(16, b.draw), QString::fromUtf8(b.name)) && ok;

    // The .jpg suffix makes save write this one as JPEG at quality 92, which is why backdrop draws
    // without alpha.
    ok = save(backdrop(), QStringLiteral("macBG.jpg")) && ok;
    ok = save(logo(100), QStringLiteral("marlowLogo100.png")) && ok;
    // The four series pictures share seriesPicture's floor shadow. Each passes only the device
    // drawing.
    ok = save(seriesPicture(drawKipraPlayer), QStringLiteral("Tarkel.png")) && ok;
    ok = save(seriesPicture(drawLurnaPlayer), QStringLiteral("Ulkan.png")) && ok;
    ok = save(seriesPicture(drawNerkaPlayer), QStringLiteral("Penra.png")) && ok;
    ok = save(seriesPicture(drawRoktaPlayer), QStringLiteral("Rokta.png")) && ok;
    // The same logo drawing is written at two sizes: 100 pixels above and 64 here.
    ok = save(logo(64), QStringLiteral("MRL2Logos.png")) && ok;
    ok = save(playerPicture(), QStringLiteral("werra.png")) && ok;
    // The header bars reuse the toolbar glyphs on their white disc, each with its own band colour,
    // title and line.
    ok = save(headerBar(kBlue, drawUsb, QStringLiteral("USB Update"), QStringLiteral("Player update from a flash drive")),
              QStringLiteral("usblogo2.png")) && ok;
    ok = save(headerBar(kTeal, drawSync, QStringLiteral("VIRIZU Tool"), QStringLiteral("Sync server settings")),
              QStringLiteral("virizu.png")) && ok;
    ok = save(headerBar(kPurple, drawIpLocator, QStringLiteral("IP Locator"),
                  QStringLiteral("Find the players on the network")),
              QStringLiteral("ipLocatorBar.png")) && ok;
    ok = save(headerBar(kNavy, drawRemote, QStringLiteral("ZK Remote"), QStringLiteral("Control a player over TCP/IP")),
              QStringLiteral("zkremoteBar.png")) && ok;
    // Each of the 8 keys is written in 3 faces, so this table gives 24 files named stem plus face
    // number, from volUp1.png to mute3.png. The square keys come out round and the 53 x 20 keys
    // come out as pills.
    const struct
    {
        const char *stem;
        int width, height;
        KeyGlyph glyph;
    } remoteKeys[] = {
        { "volUp", 25, 25, KeyGlyph::VolumeUp },
        { "volDown", 25, 25, KeyGlyph::VolumeDown },
        { "stop", 30, 30, KeyGlyph::Stop },
        { "next", 30, 30, KeyGlyph::Next },
        { "play", 45, 45, KeyGlyph::Play },
        { "pause", 53, 20, KeyGlyph::Pause },
        { "repeat", 53, 20, KeyGlyph::Repeat },
        { "mute", 53, 20, KeyGlyph::Mute },
    };
    for (const auto &k : remoteKeys) {
        for (int face = 1; face <= 3; ++face)
            ok = save(remoteKey(k.width, k.height, k.glyph, face),
                      QString::fromUtf8(k.stem) + QString::number(face) + QStringLiteral(".png")) && ok;
    }
    ok = save(headerBar(kPurple, drawLogReader, QStringLiteral("Datalog Reader"),
                        QStringLiteral("Play statistics from player logs")),
              QStringLiteral("logReaderBar.png")) && ok;
    // 0 only if every save reported success. Any single failed write turns the exit code to 1.
    return ok ? 0 : 1;
}
