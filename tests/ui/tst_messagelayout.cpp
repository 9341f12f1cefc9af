// Message boxes and the FTP error sheet keep within the screen they show on: a long text
// scrolls, the buttons stay in view and answer their keys; a short message is laid out as
// the toolkit lays it out, widened where the toolkit would break or cut a line that fits a
// box's line. The test runs on two offscreen screens, 1280 x 800 and 640 x 360
// beside it (tests/data/screens-1280x800-640x360.json).

#include "app/app.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "core/visiblename.h"
#include "guitestmain.h"
#include "shownboxes.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <functional>

using namespace marlow2;

namespace {

// The screens, set before the application starts.
const bool kScreens = qputenv(
    "QT_QPA_PLATFORM", "offscreen:configfile=" MARLOW2_TEST_DATA_DIR "/screens-1280x800-640x360.json");

QStringList numberedLines(int count, const QString &pattern)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << pattern.arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

// The area of the screen on which a window lies.
QRect screenArea(const QWidget *window)
{
    const QScreen *screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void saveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("MARLOW2_SHOT");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// Shows request's box over a window of 300 x 200 at parentAt; look(box, parent) says what it
// finds wrong with the box once it is on the screen.
QStringList faultsOfBox(const Dialogs::MessageRequest &request, const QPoint &parentAt,
    const std::function<QStringList(QMessageBox *, QWidget *)> &look)
{
    QWidget parent;
    parent.setGeometry(QRect(parentAt, QSize(300, 200)));
    parent.show();
    if (!QTest::qWaitForWindowExposed(&parent))
        return { QStringLiteral("no window") };
    QStringList faults;
    QTimer::singleShot(0, &parent, [&] {
        QMessageBox *box = test::shownBox();
        if (!box) {
            faults << QStringLiteral("no box");
            return;
        }
        faults = look(box, &parent);
        box->done(0);
    });
    Dialogs::instance().showMessage(&parent, request);
    return faults;
}

// What is wrong with the way label lays its text out in box: a line wider than the label,
// a label cut short or not within the box (or the scroll area that holds it).
QStringList laidOutFaults(QLabel *label, const QWidget *box)
{
    QStringList found;
    const QString name = label->objectName();
    const auto *document = label->findChild<QTextDocument *>();
    if (!document)
        return { name + QStringLiteral(": no document") };
    label->heightForWidth(label->width()); // lays the text out as it is painted
    const QRect room = label->contentsRect();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            if (line.naturalTextWidth() > room.width())
                found << QStringLiteral("%1: a line of %2 px runs past the label's %3 px")
                             .arg(name)
                             .arg(qCeil(line.naturalTextWidth()))
                             .arg(room.width());
        }
    }
    if (document->size().height() > room.height() + 1)
        found << QStringLiteral("%1 is cut: %2 of %3 px high").arg(name).arg(room.height()).arg(document->size().height());
    const QWidget *frame = box;
    for (const QWidget *up = label->parentWidget(); up && up != box; up = up->parentWidget()) {
        if (up->objectName() == QLatin1String("qt_scrollarea_viewport"))
            frame = up;
    }
    const QRect placed(label->mapTo(frame, QPoint(0, 0)), label->size());
    if (placed.left() < 0 || placed.right() > frame->rect().right())
        found << QStringLiteral("%1 runs past the box's right edge").arg(name);
    return found;
}

// The text that a drag of the mouse from the label's first character to past its last one
// selects, with line ends as they are copied.
QString selectedByMouse(QLabel *label)
{
    const QRect room = label->contentsRect();
    QTest::mousePress(label, Qt::LeftButton, {}, room.topLeft() + QPoint(1, 1));
    QTest::mouseMove(label, room.bottomRight() - QPoint(1, 1));
    QTest::mouseRelease(label, Qt::LeftButton, {}, room.bottomRight() - QPoint(1, 1));
    QString selected = label->selectedText();
    selected.replace(QChar::ParagraphSeparator, u'\n');
    return selected;
}

} // namespace

class TestMessageLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void initTestCase()
    {
        QVERIFY(kScreens);
        QList<QRect> areas;
        for (const QScreen *screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
        QCOMPARE(areas.size(), 2);
        QVERIFY(areas.contains(QRect(0, 0, 1280, 800)));
        QVERIFY(areas.contains(QRect(1280, 0, 640, 360)));
    }

    // The failure lists of a deployment, an import or an upload, and a long text without an
    // explanation, on the 800-pixel screen and on the small one; a short message beside them.
    void boxKeepsWithinTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QPoint>("parentAt");
        QTest::addColumn<bool>("scrolls");
        const QString list
            = numberedLines(200, QStringLiteral("clip%1.mpg - the file is missing")).join(u'\n');
        QTest::newRow("200 lines under the text")
            << "These files were not deployed:" << list << QPoint(100, 100) << true;
        QTest::newRow("200 lines of text") << QStringLiteral("Import finished: 0 files written.\n") + list
                                           << QString() << QPoint(100, 100) << true;
        QTest::newRow("200 lines on a small screen")
            << "These files were not deployed:" << list << QPoint(1300, 20) << true;
        QTest::newRow("short") << "These files were not deployed:"
                               << "clip001.mpg - the file is missing\nclip002.mpg - the file is missing"
                               << QPoint(100, 100) << false;
    }
    void boxKeepsWithinTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(QString, informative);
        QFETCH(QPoint, parentAt);
        QFETCH(bool, scrolls);
        QWidget parent;
        parent.setGeometry(QRect(parentAt, QSize(300, 200)));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QString seen; // what the box showed, as a failure text when it is not as it should be
        QSize size;
        QTimer::singleShot(0, this, [&] {
            QMessageBox *box = test::shownBox();
            if (!box) {
                seen = QStringLiteral("no box");
                return;
            }
            saveShot(box, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
            size = box->size();
            const QRect area = screenArea(&parent);
            const auto *scroll = box->findChild<QScrollArea *>(QStringLiteral("messageScrollArea"));
            const QAbstractButton *ok = box->buttons().value(0);
            QStringList faults;
            if (!area.contains(box->frameGeometry()))
                faults << QStringLiteral("box %1,%2 %3x%4 outside the screen")
                              .arg(box->frameGeometry().x())
                              .arg(box->frameGeometry().y())
                              .arg(box->frameGeometry().width())
                              .arg(box->frameGeometry().height());
            if (!ok || !ok->isVisible() || !area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())))
                faults << QStringLiteral("OK not on the screen");
            if (bool(scroll) != scrolls)
                faults << QStringLiteral("scroll area: %1").arg(bool(scroll));
            if (scroll) {
                // Every line is there, and the scroll bar reaches the last one.
                const auto *informativeLabel
                    = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
                const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                if (!label || label->text() != text
                    || (informativeLabel ? informativeLabel->text() : QString()) != informative)
                    faults << QStringLiteral("texts changed");
                if (scroll->verticalScrollBar()->maximum() <= 0
                    || scroll->verticalScrollBar()->maximum() + scroll->viewport()->height()
                        < scroll->widget()->height())
                    faults << QStringLiteral("the scroll bar does not reach the end");
            }
            seen = faults.join(QStringLiteral("; "));
            // Return answers the box, as before: its OK button.
            box->activateWindow();
            if (QTest::qWaitForWindowActive(box))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (box->isVisible()) {
                seen += QStringLiteral("; Return did not answer");
                box->done(0);
            }
        });
        Dialogs::MessageRequest request;
        request.text = text;
        request.informative = informative;
        request.icon = Dialogs::Icon::Caution;
        QCOMPARE(Dialogs::instance().showMessage(&parent, request), 0);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));

        if (!scrolls) {
            // The toolkit's own box with the same texts.
            QSize plain;
            QTimer::singleShot(0, this, [&] {
                QMessageBox *box = test::shownBox();
                if (box)
                    plain = box->size();
                if (box)
                    box->done(0);
            });
            QMessageBox box(
                QMessageBox::Warning, QStringLiteral("Marlow 2"), text, QMessageBox::NoButton, &parent);
            box.setInformativeText(informative);
            box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.exec();
            // No narrower: wider only where the toolkit's would break a line (wholeTextShows).
            QVERIFY2(size.width() >= plain.width(), qPrintable(QStringLiteral("%1 < %2").arg(size.width()).arg(plain.width())));
        }
    }

    // Every box shows its whole text, wrapped at word ends only, and lays out whole each line
    // no wider than a box's line of text (the toolkit's own width for a message, up to half
    // the screen): a reason beside a narrower file list or under a shorter text is never cut
    // or broken. A line wider than that wraps at word ends, within the screen.
    void wholeTextShows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QPoint>("parentAt");
        QTest::newRow("a reason beside a file list")
            << "The deployment stopped: the folder cannot be written: Operation not permitted"
            << "Total 0 files were deployed.\nThese files were not deployed:\nclip001.mpg\nclip002.mpg"
            << QPoint(100, 100);
        // A stopped deployment, as the deploy page words it: the reason, then the folder on a
        // line of its own.
        const QString linkStop = QStringLiteral(
            "The deployment stopped: the folder cannot be written: it is a link; it is not written through\n"
            "/media/operator/SPRING_CARD/media");
        const QString goneStop = QStringLiteral(
            "The deployment stopped: the folder cannot be written: Transport endpoint is not connected\n"
            "/media/operator/SPRING_CARD/media");
        const QString stopList = QStringLiteral("Total 0 files were deployed.\nThese files were not deployed:\n"
                                                "DEFAULT.PRJ - not written\nclip001.mpg - not written");
        QTest::newRow("a link inside the card") << linkStop << stopList << QPoint(100, 100);
        QTest::newRow("a medium that went") << goneStop << stopList << QPoint(100, 100);
        QTest::newRow("a medium that went, small screen") << goneStop << stopList << QPoint(1300, 20);
        QTest::newRow("a reason under a short text")
            << "The playlist ( Spring ) could not be saved."
            << "Spring.pll: No space left on device" << QPoint(100, 100);
        QTest::newRow("a file list under a shorter text")
            << "These files were not deployed:"
            << "clip001.mpg - the file is missing\nclip002.mpg - the file is missing" << QPoint(100, 100);
        QTest::newRow("a reason longer than the text")
            << "The playlist ( Spring ) could not be saved."
            << "Spring Show for the front window.bcf: No space left on device" << QPoint(100, 100);
        QTest::newRow("a reason under a short text, small screen")
            << "The playlist ( Spring ) could not be saved."
            << "Spring.pll: No space left on device" << QPoint(1300, 20);
        QTest::newRow("a long text")
            << QStringLiteral("The export stopped: ")
                + QStringLiteral("the bundle folder could not be written, and what was written is left in place. ").repeated(4)
            << "Permission denied" << QPoint(100, 100);
        QTest::newRow("a long text, small screen")
            << QStringLiteral("The export stopped: ")
                + QStringLiteral("the bundle folder could not be written, and what was written is left in place. ").repeated(4)
            << "Permission denied" << QPoint(1300, 20);
    }
    void wholeTextShows()
    {
        QFETCH(QString, text);
        QFETCH(QString, informative);
        QFETCH(QPoint, parentAt);
        QWidget parent;
        parent.setGeometry(QRect(parentAt, QSize(300, 200)));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QStringList faults;
        QTimer::singleShot(0, this, [&] {
            QMessageBox *box = test::shownBox();
            if (!box) {
                faults << QStringLiteral("no box");
                return;
            }
            saveShot(box, QStringLiteral("whole-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
            const QRect area = screenArea(&parent);
            if (!area.contains(box->frameGeometry()))
                faults << QStringLiteral("the box is outside the screen");
            // A line of a box no wider than this is laid out whole.
            const int line = qMin(area.width() / 2, 500);
            for (const char *name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
                const auto *label = box->findChild<QLabel *>(QLatin1String(name));
                if (!label)
                    continue;
                const QFontMetrics metrics(label->font());
                const int room = label->contentsRect().width();
                if (!label->isVisible() || !box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size())))
                    faults << QStringLiteral("%1 is not shown whole").arg(QLatin1String(name));
                if (label->height() < label->heightForWidth(label->width()))
                    faults << QStringLiteral("%1 is cut: %2 of %3 px high")
                                  .arg(QLatin1String(name))
                                  .arg(label->height())
                                  .arg(label->heightForWidth(label->width()));
                if (!label->wordWrap() && metrics.horizontalAdvance(label->text()) > room)
                    faults << QStringLiteral("%1 is cut at the right").arg(QLatin1String(name));
                for (const QString &each : label->text().split(u'\n')) {
                    const int width = metrics.horizontalAdvance(each);
                    if (width <= line && width > room)
                        faults << QStringLiteral("\"%1\" is broken in %2 px").arg(each).arg(room);
                    // A path no wider than the widest line is never broken at a "/".
                    if (each.startsWith(u'/') && width <= Dialogs::widestLine(&parent) && width > room)
                        faults << QStringLiteral("the path \"%1\" is broken in %2 px").arg(each).arg(room);
                    for (const QString &word : each.split(u' ')) {
                        if (metrics.horizontalAdvance(word) > room)
                            faults << QStringLiteral("\"%1\" is broken inside a word").arg(word);
                    }
                }
            }
            box->done(0);
        });
        Dialogs::MessageRequest request;
        request.text = text;
        request.informative = informative;
        request.icon = Dialogs::Icon::Caution;
        Dialogs::instance().showMessage(&parent, request);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A word wider than the box (a dropped file's name of 255 bytes in the message that
    // refuses it; a remote name of 127 letters in the download's report) breaks anywhere by
    // the layout: every line lies within the box, the name's end too, on both screens. The
    // box holds the message as it was given, character for character: its labels, what the
    // accessibility interface reads and what the mouse selects are the message itself, so a
    // path copied from the box is the path.
    void longWordBreaksWithinTheBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QPoint>("parentAt");
        const QString narrow = QString(250, u'i') + QStringLiteral("x.jpg");
        const QString accented = QString(125, QChar(0xE9)) + QStringLiteral("x.jpg");
        const QString wide = QString(250, u'W') + QStringLiteral("x.jpg");
        QCOMPARE(narrow.toUtf8().size(), 255);
        QCOMPARE(accented.toUtf8().size(), 255);
        const auto refusal = [](const QString &name) -> QString {
            return QStringLiteral("The filename ( ") + name + QStringLiteral(" ) must be in 16+3 character format.");
        };
        QTest::newRow("narrow letters") << refusal(narrow) << QString() << narrow << QPoint(100, 100);
        QTest::newRow("accented letters") << refusal(accented) << QString() << accented << QPoint(100, 100);
        QTest::newRow("wide letters") << refusal(wide) << QString() << wide << QPoint(100, 100);
        QTest::newRow("narrow letters, small screen") << refusal(narrow) << QString() << narrow << QPoint(1300, 20);
        QTest::newRow("accented letters, small screen")
            << refusal(accented) << QString() << accented << QPoint(1300, 20);
        // The download's report, as the player-file page words it.
        const QString lost = QStringLiteral("/media/")
            + QStringLiteral("Spring_Show_front_window_").repeated(5).left(123) + QStringLiteral(".mpg");
        QCOMPARE(lost.mid(7).size(), 127);
        const QString report = QStringLiteral("Received into /home/operator/Downloads:\n/media/clip001.mpg\n\n"
                                              "Not received:\n")
            + lost + QStringLiteral(": 550 Failed to open file.");
        QTest::newRow("download report") << "The download is incomplete." << report << lost << QPoint(100, 100);
        QTest::newRow("download report, small screen")
            << "The download is incomplete." << report << lost << QPoint(1300, 20);
        // A path in a warning, as the deployment words one.
        const QString path = QStringLiteral("/home/operator/Documents/Marlow2/Contents/")
            + QStringLiteral("Spring_Show_front_window_").repeated(8) + QStringLiteral(".mpg");
        QTest::newRow("a path in a warning")
            << QStringLiteral("The file ( ") + path + QStringLiteral(" ) could not be copied.")
            << "Input/output error" << path << QPoint(100, 100);
    }
    void longWordBreaksWithinTheBox()
    {
        QFETCH(QString, text);
        QFETCH(QString, informative);
        QFETCH(QString, word);
        QFETCH(QPoint, parentAt);
        Dialogs::MessageRequest request;
        request.text = text;
        request.informative = informative;
        request.icon = Dialogs::Icon::Caution;
        const QStringList faults = faultsOfBox(request, parentAt, [&](QMessageBox *box, QWidget *parent) {
            QStringList found;
            saveShot(box, QStringLiteral("longword-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
            if (!screenArea(parent).contains(box->frameGeometry()))
                found << QStringLiteral("the box is outside the screen");
            QAccessible::setActive(true);
            const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
            const QAccessibleInterface *boxReader = QAccessible::queryAccessibleInterface(box);
            if (!boxReader)
                return found << QStringLiteral("no accessible box");
            for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help }) {
                if (boxReader->text(kind).contains(QChar(0x200B)))
                    found << QStringLiteral("the box reads a zero-width space (text %1)").arg(int(kind));
            }
            if (box->text() != text || box->informativeText() != informative)
                found << QStringLiteral("the box holds another text");
            const std::pair<const char *, QString> labels[] = { { "qt_msgbox_label", text },
                { "qt_msgbox_informativelabel", informative } };
            bool wordShown = false;
            for (const auto &[name, given] : labels) {
                auto *label = box->findChild<QLabel *>(QLatin1String(name));
                if (given.isEmpty())
                    continue;
                if (!label)
                    return found << QStringLiteral("no %1").arg(QLatin1String(name));
                found << laidOutFaults(label, box);
                if (label->text() != given)
                    found << QStringLiteral("%1 holds another text").arg(QLatin1String(name));
                const QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(label);
                if (!reader || reader->text(QAccessible::Name) != given)
                    found << QStringLiteral("%1 reads another text").arg(QLatin1String(name));
                const QString selected = selectedByMouse(label);
                if (selected != given)
                    found << QStringLiteral("%1: the mouse selects \"%2\"").arg(QLatin1String(name), selected);
                wordShown = wordShown || label->text().contains(word);
            }
            if (!wordShown)
                found << QStringLiteral("the name is not shown whole");
            return found;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A box's lists are bounded by one rule, whatever the number or the length of their
    // names (a download of rows whose 1,000-letter names cannot be files here): the box
    // names what fits its screen, says how many more there are, holds every name in its
    // details (selectable, read-only) and lies within the screen. What is laid out stays
    // bounded: the lines of its labels, and the paragraphs its details lay out.
    void listsAreBounded_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::addColumn<QPoint>("parentAt");
        QTest::newRow("300 long names") << 300 << 1000 << QPoint(100, 100);
        QTest::newRow("600 long names") << 600 << 1000 << QPoint(100, 100);
        QTest::newRow("600 long names, small screen") << 600 << 1000 << QPoint(1300, 20);
        QTest::newRow("20000 short names") << 20000 << 12 << QPoint(100, 100);
        QTest::newRow("3 names") << 3 << 12 << QPoint(100, 100);
    }
    void listsAreBounded()
    {
        QFETCH(int, count);
        QFETCH(int, length);
        QFETCH(QPoint, parentAt);
        QStringList missing;
        for (int i = 0; i < count; ++i)
            missing << QStringLiteral("/media/%1%2: the name cannot be used.")
                           .arg(i, 5, 10, QLatin1Char('0'))
                           .arg(QString(length, u'n'));
        Dialogs::MessageRequest request;
        request.text = QStringLiteral("The download is incomplete.");
        request.lists = { { QStringLiteral("Received into /home/operator/Downloads:"), { QStringLiteral("/media/clip.mpg") } },
            { QStringLiteral("Not received:"), missing } };
        request.listGap = QStringLiteral("\n\n");
        request.icon = Dialogs::Icon::Caution;
        const QString whole = Dialogs::wholeText(request.informative, request.lists, request.listGap);
        const QStringList faults = faultsOfBox(request, parentAt, [&](QMessageBox *box, QWidget *parent) {
            QStringList found;
            saveShot(box, QStringLiteral("bounded-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
            if (!screenArea(parent).contains(box->frameGeometry()))
                found << QStringLiteral("the box %1 x %2 is outside the screen").arg(box->width()).arg(box->height());
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            if (!label)
                return found << QStringLiteral("no list");
            found << laidOutFaults(label, box);
            // The names shown, then how many more.
            const QStringList lines = label->text().split(u'\n');
            const qsizetype shown = std::count_if(lines.cbegin(), lines.cend(),
                [](const QString &line) { return line.endsWith(QLatin1String(": the name cannot be used.")) || line.endsWith(u'…'); });
            const QString more = QStringLiteral("... and %1 more.").arg(count - shown);
            if (shown < 1)
                found << QStringLiteral("no name is shown");
            if (shown < count && lines.constLast() != more)
                found << QStringLiteral("the list ends in \"%1\", not \"%2\"").arg(lines.constLast(), more);
            if (shown == count && label->text() != whole)
                found << QStringLiteral("a list that fits is shown as \"%1\"").arg(label->text().left(200));
            // Bounded: the label lays out no more than a screen's lines, whatever the count.
            int laidOut = 0;
            if (const auto *document = label->findChild<QTextDocument *>()) {
                for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                    laidOut += block.layout()->lineCount();
            }
            if (laidOut > 2 * Dialogs::listLines(parent) + 8)
                found << QStringLiteral("the list lays out %1 lines").arg(laidOut);
            const auto *details = box->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails"));
            if (shown == count) {
                if (details)
                    found << QStringLiteral("a list that fits has details");
                return found;
            }
            if (!details || !details->isVisible())
                return found << QStringLiteral("no details");
            // The details take the text a slice at a time from the event loop, so that its
            // length never holds the window: when the box is first seen, a few slices at most.
            const int atFirst = details->document()->characterCount();
            if (atFirst > 4 * 64 * 1024 + 1)
                found << QStringLiteral("the details took %1 of %2 characters at once").arg(atFirst).arg(whole.size());
            (void)QTest::qWaitFor([&] { return details->document()->characterCount() > whole.size(); }, 20000);
            if (details->toPlainText() != whole)
                found << QStringLiteral("the details are not the whole list");
            if (!details->isReadOnly() || !(details->textInteractionFlags() & Qt::TextSelectableByMouse))
                found << QStringLiteral("the details are not selectable text");
            if (!box->rect().contains(QRect(details->mapTo(box, QPoint(0, 0)), details->size())))
                found << QStringLiteral("the details are not within the box");
            // Laid out: the paragraphs shown, and the last page's as each slice goes in (for
            // the scroll bar's range); never all of them.
            int laidOutBlocks = 0;
            for (QTextBlock block = details->document()->begin(); block.isValid(); block = block.next())
                laidOutBlocks += block.layout() && block.layout()->lineCount() > 0 ? 1 : 0;
            const qsizetype slices = 1 + whole.size() / (64 * 1024);
            if (laidOutBlocks > (2 * Dialogs::detailLines(parent) + 4) * (1 + slices))
                found << QStringLiteral("the details lay out %1 paragraphs").arg(laidOutBlocks);
            return found;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Every line of every box is seen: a table of the longest texts each box gets (a reason
    // and a path, a long name, many names), each shown as the operator sees it, the real box
    // over the program's window once the event loop has done what its showing posted; each
    // line its labels lay out is read against the label's visible width, each label against
    // the box, the box against its screen (test::boxFaults).
    void everyLineIsSeen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QList<Dialogs::NameList>>("lists");
        QTest::addColumn<QString>("gap");
        const QString card = QStringLiteral("/media/operator/SPRING_CARD_OF_THE_FRONT_WINDOW");
        const QString longPath = QStringLiteral("/media/operator/")
            + QStringLiteral("Spring_Show_front_window_").repeated(8) + QStringLiteral("/media");
        const QList<Dialogs::NameList> notDeployed { { QStringLiteral("These files were not deployed:"),
            { QStringLiteral("DEFAULT.PRJ - not written"), QStringLiteral("a.mpg - not written") } } };
        const QString deployed = QStringLiteral("Total 0 files were deployed.");
        const QString lost = QStringLiteral("/media/unreadable_")
            + QStringLiteral("Spring_Show_front_window_").repeated(5).left(112) + QStringLiteral(".mpg");
        const QList<Dialogs::NameList> report { { QStringLiteral("Received into /home/operator/Downloads:"),
                                                    { QStringLiteral("/media/a.mpg") } },
            { QStringLiteral("Not received:"), { lost + QStringLiteral(": 550 Cannot read the file.") } } };
        QStringList shortNames, longNames;
        for (int i = 0; i < 20000; ++i)
            shortNames << QStringLiteral("clip%1.mpg - not written").arg(i, 5, 10, QLatin1Char('0'));
        for (int i = 0; i < 600; ++i)
            longNames << QStringLiteral("/media/%1%2: the name cannot be used.").arg(i, 3, 10, QLatin1Char('0')).arg(QString(1000, u'n'));
        const QString refused = QStringLiteral("The filename ( ") + QString(250, u'W') + QStringLiteral("x.jpg")
            + QStringLiteral(" ) must be in 16+3 character format.");
        for (const bool small : { false, true }) {
            const auto row = [small](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QLatin1String(name) + (small ? QLatin1String(", small screen") : QLatin1String())));
            };
            row("a link inside the card")
                << QStringLiteral("The deployment stopped: the folder cannot be written: it is a link; it is not written through\n")
                    + card + QStringLiteral("/media")
                << deployed << notDeployed << QStringLiteral("\n");
            row("a medium that went, on a long path")
                << QStringLiteral("The deployment stopped: the folder cannot be written: Transport endpoint is not connected\n")
                    + longPath
                << deployed << notDeployed << QStringLiteral("\n");
            row("a sync that failed")
                << QStringLiteral("The deployment did not complete: its files may not be on the medium.")
                << QStringLiteral("The medium stopped answering: the folder ( ") + card
                    + QStringLiteral(" ) could not be synced: Transport endpoint is not connected")
                << QList<Dialogs::NameList> {} << QStringLiteral("\n");
            row("a remote name of 127 letters")
                << QStringLiteral("The download is incomplete.") << QString() << report << QStringLiteral("\n\n");
            row("a name of 255 bytes") << refused << QString() << QList<Dialogs::NameList> {} << QStringLiteral("\n");
            row("20000 short names") << QStringLiteral("The deployment stopped: the folder cannot be written: No space left on device\n") + card
                                     << deployed << QList<Dialogs::NameList> { { notDeployed.first().heading, shortNames } }
                                     << QStringLiteral("\n");
            row("600 long names") << QStringLiteral("The download is incomplete.") << QString()
                                  << QList<Dialogs::NameList> { { QStringLiteral("Not received:"), longNames } }
                                  << QStringLiteral("\n\n");
        }
    }
    void everyLineIsSeen()
    {
        QFETCH(QString, text);
        QFETCH(QString, informative);
        QFETCH(QList<Dialogs::NameList>, lists);
        QFETCH(QString, gap);
        App app;
        Window1 *w = app.window1();
        const bool small = QByteArray(QTest::currentDataTag()).endsWith("small screen");
        w->setGeometry(QRect(small ? QPoint(1300, 20) : QPoint(100, 100), w->minimumSize()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(screenArea(w), small ? QRect(1280, 0, 640, 360) : QRect(0, 0, 1280, 800));
        QStringList faults { QStringLiteral("no box") };
        QTimer::singleShot(0, this, [&] {
            QMessageBox *box = test::shownBox();
            if (!box)
                return;
            saveShot(box, QStringLiteral("seen-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
            faults = test::boxFaults(box);
            box->done(0);
        });
        Dialogs::MessageRequest request;
        request.text = text;
        request.informative = informative;
        request.lists = lists;
        request.listGap = gap;
        request.icon = Dialogs::Icon::Caution;
        Dialogs::instance().showMessage(w, request);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The FTP error sheet with a long list of failed files (an upload's, of long names)
    // keeps within the small screen too: it names the first of them and how many more, holds
    // them all in its details, OK is on the screen and answers Return.
    void errorSheetKeepsWithinTheScreen()
    {
        App app;
        Window1 *w = app.window1();
        w->setGeometry(QRect(QPoint(1300, 20), w->minimumSize()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(screenArea(w), QRect(1280, 0, 640, 360));
        const QStringList failed
            = numberedLines(600, QStringLiteral("/media/clip%1") + QString(1000, u'n') + QStringLiteral(".mpg: 553 Could not create file."));
        w->ShowError(QStringLiteral("Protocol Error"), QString(), { { QString(), failed } });
        auto *sheet = w->findChild<ErrorWin *>();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        saveShot(sheet, QStringLiteral("error-sheet-small-screen"));
        const QRect area = screenArea(w);
        QVERIFY2(area.contains(sheet->frameGeometry()),
            qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                           .arg(sheet->frameGeometry().width())
                           .arg(sheet->frameGeometry().height())
                           .arg(sheet->frameGeometry().x())
                           .arg(sheet->frameGeometry().y())));
        QVERIFY(area.contains(QRect(sheet->OKButton->mapToGlobal(QPoint(0, 0)), sheet->OKButton->size())));
        const QStringList shown = sheet->MessageField->text().split(u'\n');
        QVERIFY2(shown.size() < 40, qPrintable(QString::number(shown.size())));
        QCOMPARE(shown.constLast(), QStringLiteral("... and %1 more.").arg(600 - shown.size() + 1));
        QCOMPARE(shown.constFirst(), shownText(failed.constFirst()));
        const auto *details = sheet->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails"));
        QVERIFY(details);
        QTRY_COMPARE(details->toPlainText(), failed.join(u'\n'));
        QVERIFY(area.contains(QRect(details->mapToGlobal(QPoint(0, 0)), details->size())));
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!w->findChild<ErrorWin *>());
    }
};

MARLOW2_GUI_TEST_MAIN(TestMessageLayout)
#include "tst_messagelayout.moc"
