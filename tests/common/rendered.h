#pragma once

// What a test that renders a page asserts of its picture: a grab of the whole window at its
// size, with something drawn in it (not one colour), and each of the named controls shown
// with something drawn in it. The picture is saved too where MARLOW2_SHOT_DIR is set, for
// the screenshots (tools/screenshot).

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>

namespace marlow2::test {

// How many colours the picture holds, counted up to most.
inline int coloursIn(const QImage &image, int most = 16)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < most; ++y) {
        for (int x = 0; x < image.width() && seen.size() < most; ++x)
            seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

// Empty when window and each of controls render as above; otherwise what does not.
inline QString renderFault(QWidget *window, const QList<QWidget *> &controls, const QString &shotName)
{
    const QPixmap shot = window->grab();
    if (shot.deviceIndependentSize().toSize() != window->size())
        return QStringLiteral("the grab is %1x%2, the window %3x%4")
            .arg(shot.width()).arg(shot.height()).arg(window->width()).arg(window->height());
    if (coloursIn(shot.toImage()) < 2)
        return QStringLiteral("the window is drawn in one colour");
    for (QWidget *control : controls) {
        const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                              : control->objectName();
        if (!control->isVisible())
            return name + QStringLiteral(" is not shown");
        if (coloursIn(control->grab().toImage()) < 2)
            return name + QStringLiteral(" is drawn in one colour");
    }
    if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty() && !shot.save(out + u'/' + shotName))
        return QStringLiteral("cannot save ") + shotName;
    return {};
}

} // namespace marlow2::test

#define MARLOW2_VERIFY_RENDERED(window, shotName, ...)                                               \
    do {                                                                                               \
        const QString fault                                                                            \
            = marlow2::test::renderFault(window, QList<QWidget *> { __VA_ARGS__ }, QStringLiteral(shotName)); \
        QVERIFY2(fault.isEmpty(), qPrintable(fault));                                                  \
    } while (false)
