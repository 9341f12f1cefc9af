// The link label: which address a click opens, and its colour and underline rules.

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/linklabel.h"
#include "guitestmain.h"
#include "ui/scripteddialogs.h"
#include "ui/urlopener.h"

#include <QEnterEvent>
#include <QSignalSpy>

using namespace marlow2;

namespace {

// Registers itself as the UrlOpener instance for its lifetime and unregisters when destroyed, so
// each test that makes one on the stack collects every address handed to openWebAddress, which
// reports success.
class RecordingOpener : public UrlOpener
{
public:
    RecordingOpener() { UrlOpener::setInstance(this); }
    ~RecordingOpener() override { UrlOpener::setInstance(nullptr); }
    QStringList opened;

protected:
    // Reached only for addresses UrlOpener::open accepts: refusesWhatIsNoWebAddress shows file,
    // javascript and host-less addresses record nothing.
    bool openWebAddress(const QUrl &url) override
    {
        opened.append(url.toString());
        return true;
    }
};

void enter(QWidget *w)
{
    // Local, window and global positions are all (2, 2), a point inside the label; sending the
    // event directly makes the label react as if hovered without moving the real cursor.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestLinkLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: nothing is opened
        QTest::newRow("no scheme") << "www.marlow2.example"
                                   << "http://www.marlow2.example";
        QTest::newRow("upper-case https") << "HTTPS://www.marlow2.example/a"
                                          << "https://www.marlow2.example/a";
        QTest::newRow("mixed-case http") << "Http://www.marlow2.example"
                                         << "http://www.marlow2.example";
        QTest::newRow("other scheme gets http") << "ftp://files.example"
                                                << "http://ftp//files.example";
        // "http" found only inside the text is not its scheme; nothing is opened, yet the label
        // still ends up visited.
        QTest::newRow("http only in the middle") << "javascript:go('http://x.example')"
                                                 << "";
    }

    void opensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        RecordingOpener opener;
        LinkLabel label;
        label.setText(address);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(opener.opened, opened.isEmpty() ? QStringList() : QStringList { opened });
        // Any click on a label with text marks it visited, whether or not an address was opened.
        QVERIFY(label.visited());
    }

    void refusesWhatIsNoWebAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("web");
        QTest::newRow("http") << "http://a.example" << true;
        QTest::newRow("https") << "https://a.example/x?y=1" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "http:///path" << false;
    }

    void refusesWhatIsNoWebAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, web);
        RecordingOpener opener;
        // open returns whether the address was passed on; the "no host" row shows an http scheme
        // alone is not enough.
        QCOMPARE(UrlOpener::instance().open(QUrl(url)), web);
        QCOMPARE(opener.opened.size(), web ? 1 : 0);
    }

    // With no text a click still emits linkClicked and mouseUp once each, but opens nothing and
    // leaves the label unvisited.
    void emptyLabelOpensNothingButSignals()
    {
        RecordingOpener opener;
        LinkLabel label;
        QSignalSpy clicked(&label, &LinkLabel::linkClicked);
        QSignalSpy up(&label, &LinkLabel::mouseUp);
        QTest::mouseClick(&label, Qt::LeftButton);
        QVERIFY(opener.opened.isEmpty());
        QVERIFY(!label.visited());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(up.size(), 1);
    }

    void coloursAndUnderline()
    {
        RecordingOpener opener;
        LinkLabel label;
        label.setText(QStringLiteral("www.marlow2.example"));
        // With hover on, an unvisited link shows blue without underline; entering swaps in the
        // hover colour, the underline and a pointing hand, and leaving restores them.
        label.setLinkBehavior(1);
        label.setLinkHover(true);
        label.setHoverLinkColor(QColor(0, 128, 0));
        label.setLinkVisited(true);
        label.Event_Open();
        QCOMPARE(label.textColor(), QColor(0, 0, 255));
        QVERIFY(!label.font().underline());
        enter(&label);
        QCOMPARE(label.textColor(), QColor(0, 128, 0));
        QVERIFY(label.font().underline());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        leave(&label);
        QCOMPARE(label.textColor(), QColor(0, 0, 255));
        QVERIFY(!label.font().underline());

        // Once visited, the label shows (128, 0, 128) and hovering no longer changes it;
        // setLinkColor still takes effect at once.
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(label.textColor(), QColor(128, 0, 128));
        enter(&label);
        leave(&label);
        QCOMPARE(label.textColor(), QColor(128, 0, 128)); // visited: hovering changes nothing
        label.setLinkColor(QColor(10, 20, 30));
        QCOMPARE(label.textColor(), QColor(10, 20, 30));
    }

    void aboutBoxLink()
    {
        ScriptedDialogs dialogs;
        RecordingOpener opener;
        App app;
        AboutBox *about = app.aboutBox();
        LinkLabel *link = about->LinkLabel4;
        // The About box's link keeps its own colour, underlined, and hovering changes neither.
        QCOMPARE(link->textColor(), QColor(56, 95, 133));
        QVERIFY(link->font().underline());
        enter(link);
        QCOMPARE(link->textColor(), QColor(56, 95, 133));
        QVERIFY(link->font().underline());
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(opener.opened, QStringList { QStringLiteral("http://www.marlow2.example") });
        // The dialog's size and title are checked too, once it is built by App.
        QCOMPARE(about->size(), QSize(560, 444));
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    }
};

MARLOW2_GUI_TEST_MAIN(TestLinkLabel)
#include "tst_linklabel.moc"
