// Names from outside (file names, paths, players' names, servers' replies) are shown as
// they are, wherever they are shown: a right-to-left name never turns the line it stands in
// round, a direction control in a name is written out, not obeyed; what is kept and sent
// stays the name as it came. And a box's list names as many as its screen has room for.
// The test runs on two offscreen screens, 1280 x 800 and 640 x 360 beside it
// (tests/data/screens-1280x800-640x360.json).

#include "app/app.h"
#include "app/window1.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "guitestmain.h"
#include "listtexts.h"
#include "network/devicemessages.h"
#include "shownboxes.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"

#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <functional>

using namespace marlow2;

namespace {

const bool kScreens = qputenv(
    "QT_QPA_PLATFORM", "offscreen:configfile=" MARLOW2_TEST_DATA_DIR "/screens-1280x800-640x360.json");

// "shalom", in Hebrew letters.
const QString kHebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
const QChar kMark(0x200E), kIsolate(0x2068), kPop(0x2069);

void saveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("MARLOW2_SHOT");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// Shows request's box over a window of 300 x 200 at parentAt and hands it to look once it
// is on the screen.
void withBox(const Dialogs::MessageRequest &request, const QPoint &parentAt,
    const std::function<void(QMessageBox *, QWidget *)> &look)
{
    QWidget parent;
    parent.setGeometry(QRect(parentAt, QSize(300, 200)));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    bool seen = false;
    QTimer::singleShot(0, &parent, [&] {
        QMessageBox *box = test::shownBox();
        if (box) {
            seen = true;
            look(box, &parent);
            box->done(0);
        }
    });
    Dialogs::instance().showMessage(&parent, request);
    QVERIFY(seen);
}

// The lines of the box's explanation that run right to left, and those in which a part
// after a name is drawn left of the name (the order of the line turned round).
QStringList turnedLines(QMessageBox *box)
{
    QStringList turned;
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    const auto *document = label ? label->findChild<QTextDocument *>() : nullptr;
    if (!document)
        return { QStringLiteral("no explanation") };
    label->heightForWidth(label->width()); // laid out as it is painted
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.textDirection() != Qt::LeftToRight)
            turned << QStringLiteral("right to left: ") + block.text();
        // The text after the first isolated name starts right of all of the name.
        const QString text = block.text();
        const qsizetype start = text.indexOf(kIsolate), end = text.indexOf(kPop);
        if (start < 0 || end < 0 || end + 1 >= text.size())
            continue;
        const QTextLine line = block.layout()->lineForTextPosition(int(end + 1));
        const qreal after = line.cursorToX(int(end + 1));
        for (qsizetype i = start + 1; i < end; ++i) {
            if (block.layout()->lineForTextPosition(int(i)).lineNumber() == line.lineNumber()
                && line.cursorToX(int(i)) > after + 0.5)
                turned << QStringLiteral("the name drawn after its line's next words: ") + text;
        }
    }
    return turned;
}

} // namespace

class TestShownNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void initTestCase() { QVERIFY(kScreens); }

    // The lines of the upload's report and the export's report, each with a name of
    // right-to-left letters and one with a direction control: shown in the order they are
    // written, the name isolated, the control written out; and the box run left to right.
    void reportsShowNamesInOrder_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        const QString path = QStringLiteral("/") + kHebrew + QStringLiteral(".jpg");
        QTest::newRow("upload report")
            << visibleName(path) + QStringLiteral(": the server gave no size for it: 550 No such file.")
            << QString(kMark) + kIsolate + QStringLiteral("/\u05e9\u05dc\u05d5\u05dd.jpg") + kPop
                + QStringLiteral(": the server gave no size for it: 550 No such file.");
        QTest::newRow("export report")
            << visibleName(kHebrew + QStringLiteral(".jpg")) + QStringLiteral(": ")
                + sourceRefusal(QStringLiteral("/home/op/") + kHebrew + QStringLiteral(".jpg"),
                    QStringLiteral("is missing"))
            << QString(kMark) + kIsolate + QStringLiteral("\u05e9\u05dc\u05d5\u05dd.jpg") + kPop
                + QStringLiteral(": the source ( ") + kMark + kIsolate
                + QStringLiteral("/home/op/\u05e9\u05dc\u05d5\u05dd.jpg") + kPop + QStringLiteral(" ) is missing");
        QTest::newRow("an override in a name")
            << visibleName(QStringLiteral("/up/\u202Egpj.exe")) + QStringLiteral(": 553 Could not create file.")
            << QStringLiteral("/up/<U+202E>gpj.exe: 553 Could not create file.");
    }
    void reportsShowNamesInOrder()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(line, shown);
        Dialogs::MessageRequest request;
        request.text = QStringLiteral("The upload is incomplete.");
        request.lists = { { QStringLiteral("Not sent:"), { line, line } } };
        request.icon = Dialogs::Icon::Caution;
        withBox(request, QPoint(100, 100), [&](QMessageBox *box, QWidget *) {
            saveShot(box, QStringLiteral("names-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
            const QStringList turned = turnedLines(box);
            QVERIFY2(turned.isEmpty(), qPrintable(turned.join(u'\n')));
        });
    }

    // A list row and the discovery list lay a name out as it is shown elsewhere; the cell
    // keeps the name as it came. The window's title shows the document's name so, and the
    // document keeps its name.
    void listsAndTitleShowNamesAsTheyAre()
    {
        ListBox list(4);
        list.addRow({ kHebrew + QStringLiteral(".pll") });
        QCOMPARE(test::laidOutText(&list, 0, 0),
            QString(kMark) + kIsolate + QStringLiteral("\u05e9\u05dc\u05d5\u05dd.pll") + kPop);
        QCOMPARE(list.cell(0, 0), kHebrew + QStringLiteral(".pll"));

        const network::DeviceRow row = network::deviceRow(QStringLiteral("10.0.0.7"),
            QByteArray("caf\xc3\xa9 \xe2\x80\xae"
                       "evil\xe2\x80\xac\n\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"));
        list.addRow(row.cells());
        QCOMPARE(test::laidOutText(&list, 1, 1), QStringLiteral("caf\u00e9 <U+202E>evil<U+202C>"));
        QCOMPARE(test::laidOutText(&list, 1, 2),
            QString(kMark) + kIsolate + QStringLiteral("\u05e9\u05dc\u05d5\u05dd") + kPop);
        QCOMPARE(list.cell(1, 2), kHebrew);
        // Words of our own stand as they are.
        list.addRow({ QStringLiteral("Temp file"), QStringLiteral("1.2 MB") });
        QCOMPARE(test::laidOutText(&list, 2, 1), QStringLiteral("1.2 MB"));

        App app;
        Window1 *w = app.window1();
        const QString name = kHebrew + QStringLiteral("\u202E.pll");
        w->setTitle(name + QStringLiteral(" * - Marlow 2"));
        QCOMPARE(w->windowTitle(),
            QString(kMark) + kIsolate + QStringLiteral("\u05e9\u05dc\u05d5\u05dd<U+202E>.pll") + kPop
                + QStringLiteral(" * - Marlow 2"));
        w->setTitle(QStringLiteral("Show.pll - Marlow 2"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Show.pll - Marlow 2"));
    }

    // A box whose list is longer than its screen names as many as the lines of the room it
    // may take hold, says how many more there are, and lies within the screen without
    // scrolling.
    void boundedBoxFillsItsRoom_data()
    {
        QTest::addColumn<QPoint>("parentAt");
        QTest::addColumn<int>("named");
        QTest::newRow("1280 x 800") << QPoint(100, 100) << 32;
        QTest::newRow("640 x 360") << QPoint(1300, 20) << 7;
    }
    void boundedBoxFillsItsRoom()
    {
        QFETCH(QPoint, parentAt);
        QFETCH(int, named);
        QStringList names;
        for (int i = 1; i <= 2000; ++i)
            names << QStringLiteral("/up/clip%1.mpg: 550 No such file.").arg(i, 4, 10, QLatin1Char('0'));
        Dialogs::MessageRequest request;
        request.text = QStringLiteral("The upload is incomplete.");
        request.lists = { { QStringLiteral("Not sent:"), names } };
        request.icon = Dialogs::Icon::Caution;
        withBox(request, parentAt, [&](QMessageBox *box, QWidget *parent) {
            saveShot(box, QStringLiteral("bounded-fills-") + QString::fromLatin1(QTest::currentDataTag()).remove(u' '));
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            QVERIFY(label);
            QStringList shown = label->text().split(u'\n');
            QCOMPARE(shown.takeFirst(), QStringLiteral("Not sent:"));
            QCOMPARE(shown.takeLast(), QStringLiteral("... and %1 more.").arg(2000 - named));
            QCOMPARE(shown, names.mid(0, named));
            QVERIFY(!box->findChild<QScrollArea *>(QStringLiteral("messageScrollArea")));
            const QRect room = Dialogs::screenRoom(parent);
            QVERIFY2(room.contains(box->geometry()),
                qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                               .arg(box->width())
                               .arg(box->height())
                               .arg(room.width())
                               .arg(room.height())));
            // The room is used: what is left of it would not hold the details' worth again.
            QVERIFY2(box->height() > room.height() / 2, qPrintable(QString::number(box->height())));
            const QStringList faults = test::boxFaults(box);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        });
    }
};

MARLOW2_GUI_TEST_MAIN(TestShownNames)
#include "tst_shownnames.moc"
