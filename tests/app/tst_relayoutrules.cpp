/*
 * Checks the two pure rules the main window applies on resizing: how the movie preview is fitted
 * into its room, and where a centred control's left edge lands for a given panel width. Both are
 * table-driven Qt tests, and each expected value can be recomputed by hand from the row's inputs.
 * They check the functions directly, with no window built.
 */
#include "app/relayoutrules.h"

#include "testmain.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace marlow2;

class TestRelayoutRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void previewFit_data();
    void previewFit();
    void centredLeft_data();
    void centredLeft();
};

void TestRelayoutRules::previewFit_data()
{
    // Judging by the rows, width and height are the frame size, and the room is width - 623 by
    // height - 380.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("ratio");
    // False means previewFit returns no size and the player keeps its current one; the size column
    // is then unused.
    QTest::addColumn<bool>("resized");
    QTest::addColumn<QSize>("size");

    // Room 277 x 220 at the minimum size.
    QTest::newRow("no movie, landscape") << 900 << 600 << 0.5625 << true << QSize(277, 166);
    // Here k = 1.5 + 0.04 = 1.54 and 277 x 1.54 is about 426.6, more than 220, so the height fills
    // the room and the width is int(220 / 1.54) = 142.
    QTest::newRow("portrait") << 900 << 600 << 1.5 << true << QSize(142, 220);
    // Room 377 x 220: 377 x 0.6025 is about 227.1, not below 220, so the width becomes int(220 /
    // 0.6025) = 365.
    QTest::newRow("no movie, wider window") << 1000 << 600 << 0.5625 << true << QSize(365, 220);
    // Room 777 x 520: 777 x 0.6025 is about 468.1, below 520, so the full width is kept and the
    // height is 468.
    QTest::newRow("no movie, larger window") << 1400 << 900 << 0.5625 << true << QSize(777, 468);
    // 0.96 + 0.04 is exactly 1: a x k equals b, so the player keeps its size.
    QTest::newRow("exact fit") << 1023 << 780 << 0.96 << false << QSize();
    QTest::newRow("ratio not a number") << 900 << 600 << std::numeric_limits<double>::quiet_NaN() << false
                                        << QSize();
    // With k infinite, a x k is not below b, so the height is kept and the width b / k truncates
    // to 0.
    QTest::newRow("infinite ratio") << 900 << 600 << std::numeric_limits<double>::infinity() << true
                                    << QSize(0, 220);
}

void TestRelayoutRules::previewFit()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, ratio);
    QFETCH(bool, resized);
    QFETCH(QSize, size);
    const std::optional<QSize> fit = marlow2::previewFit(width, height, ratio);
    // A fit is compared only when one is expected, because dereferencing an empty optional would
    // be undefined.
    QCOMPARE(fit.has_value(), resized);
    if (resized)
        QCOMPARE(*fit, size);
}

void TestRelayoutRules::centredLeft_data()
{
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<QString>("control");
    // The expected left edge, panel width / 2 + the control's offset, with any half pixel dropped.
    QTest::addColumn<int>("left");

    // At the minimum window size PagePanel1 is 889 and TabPanel2 866 wide.
    QTest::newRow("GroupBox2") << 889 << "GroupBox2" << 106;
    QTest::newRow("GroupBox14") << 889 << "GroupBox14" << 709;
    QTest::newRow("ProgressWheel2") << 889 << "ProgressWheel2" << 776;
    QTest::newRow("todayPushButton") << 889 << "todayPushButton" << 565;
    QTest::newRow("GroupBox10") << 866 << "GroupBox10" << 256;
    QTest::newRow("usbApplyButton") << 866 << "usbApplyButton" << 562;
    // 866 / 2 = 433 and the offset -233.5 give 199.5; the expected 199 shows the fraction is cut
    // off rather than rounded up.
    QTest::newRow("setupGroupBox half pixel cut") << 866 << "setupGroupBox" << 199;
    // 100 pixels wider: every control moves 50 to the right.
    QTest::newRow("GroupBox2 wider") << 989 << "GroupBox2" << 156;
    // 966 / 2 = 483, and the offset -161 gives 322.
    QTest::newRow("virizuGroupBox wider") << 966 << "virizuGroupBox" << 322;
}

void TestRelayoutRules::centredLeft()
{
    QFETCH(int, panelWidth);
    QFETCH(QString, control);
    QFETCH(int, left);
    // Looks the control up by name in the shipped table, so a row checks the real offset and not a
    // copy of it.
    for (const CentredControl &c : kCentredControls) {
        if (control == QLatin1String(c.name)) {
            QCOMPARE(marlow2::centredLeft(panelWidth, c.offset), left);
            return;
        }
    }
    // Reached only when no table entry has the row's name, so a renamed or removed control fails
    // here instead of passing silently.
    QFAIL("not in the table");
}

MARLOW2_TEST_MAIN(TestRelayoutRules)
#include "tst_relayoutrules.moc"
