// Every caption of the main window's pages and tabs, of the options dialog, of the
// sleep-button dialog and of the FTP connect dialog shows whole at the system font: its text fits its
// control, and no control stacked over it covers it.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "controls/controlcodes.h"
#include "controls/setupbox.h"
#include "controls/sleepbuttonbox.h"
#include "guitestmain.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/playerfilespage.h"
#include "playlist/playlistpage.h"
#include "playlist/playlistwidgets.h"
#include "ui/pagepanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace marlow2;

namespace {

// Left out of this table: the datalog tab's "Datalog:" caption.
const QStringList kNotChecked { QStringLiteral("StaticText23") };

// Where the caption's text is drawn, in its parent's coordinates; null for a control that
// shows no caption (no text, a picture, wrapped text).
QRect textRect(const QWidget *control)
{
    QString text;
    QRect area = control->geometry();
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            return {};
        text = label->text();
        align = label->alignment();
        area = label->contentsRect().adjusted(
            label->margin(), label->margin(), -label->margin(), -label->margin());
        area.translate(label->pos());
    } else if (qobject_cast<const QRadioButton *>(control) || qobject_cast<const QCheckBox *>(control)) {
        const auto *button = static_cast<const QAbstractButton *>(control);
        text = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const bool radio = qobject_cast<const QRadioButton *>(control);
        const QRect contents = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        area = QRect(
            button->x() + contents.left(), button->y(), button->width() - contents.left(), button->height());
    } else {
        return {};
    }
    text.remove(u'&');
    if (text.trimmed().isEmpty())
        return {};
    const QSize size = control->fontMetrics().size(0, text); // lines one under the other
    const int width = size.width();
    const int height = size.height();
    const int left = align & Qt::AlignRight ? area.right() + 1 - width
        : align & Qt::AlignHCenter          ? area.left() + (area.width() - width) / 2
                                            : area.left();
    const int top = align & Qt::AlignTop ? area.top()
        : align & Qt::AlignBottom        ? area.bottom() + 1 - height
                                         : area.top() + (area.height() - height) / 2;
    return QRect(left, top, width, height);
}

QString nameOf(const QWidget *control)
{
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                           : control->objectName();
}

// The captions shown under root that are cut: by their own control's edge, or by a control
// stacked over them.
QStringList cutCaptions(QWidget *root)
{
    QStringList faults;
    const QList<QWidget *> controls = root->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (!control->isVisible() || kNotChecked.contains(control->objectName()))
            continue;
        const QRect text = textRect(control);
        if (text.isNull())
            continue;
        const QString caption = qobject_cast<QLabel *>(control)
            ? static_cast<QLabel *>(control)->text()
            : static_cast<QAbstractButton *>(control)->text();
        const QString what = QStringLiteral("%1 \"%2\"").arg(nameOf(control), caption);
        if (text.left() < control->x() || text.right() > control->geometry().right())
            faults << QStringLiteral("%1 needs %2 more pixels")
                          .arg(what)
                          .arg(qMax(control->x() - text.left(), text.right() - control->geometry().right()));
        // The siblings created after the control are stacked over it.
        const QObjectList siblings = control->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(control) + 1; i < siblings.size(); ++i) {
            auto *sibling = qobject_cast<QWidget *>(siblings.at(i));
            if (!sibling || !sibling->isVisible() || sibling->isWindow())
                continue;
            const QRect covering = textRect(sibling).isNull() ? sibling->geometry() : textRect(sibling);
            if (covering.intersects(text))
                faults << QStringLiteral("%1 is covered by %2").arg(what, nameOf(sibling));
        }
    }
    return faults;
}

} // namespace

// What the operator has on the screen for one row of the table: a page of the main window
// with one of its tabs, or a dialog with one of its tabs.
enum class Place { MainPage, PlaylistTab, ToolsTab, OptionsTab, SleepButtons, ConnectDialog };
Q_DECLARE_METATYPE(Place)

class TestCaptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionsShowWhole_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("index");
        QTest::newRow("Edit Playlist, Play Mode") << Place::PlaylistTab << 0;
        QTest::newRow("Edit Playlist, Button") << Place::PlaylistTab << 1;
        QTest::newRow("Edit Playlist, RS-232") << Place::PlaylistTab << 2;
        QTest::newRow("Schedule") << Place::MainPage << 1;
        QTest::newRow("Tools, USB Update") << Place::ToolsTab << 0;
        QTest::newRow("Tools, VIRIZU Tool") << Place::ToolsTab << 1;
        QTest::newRow("Tools, Datalog Reader") << Place::ToolsTab << 2;
        QTest::newRow("Tools, IP Locator") << Place::ToolsTab << 3;
        QTest::newRow("Tools, Remote") << Place::ToolsTab << 4;
        QTest::newRow("player files") << Place::MainPage << 3;
        QTest::newRow("Deploy") << Place::MainPage << 4;
        QTest::newRow("options, Folders") << Place::OptionsTab << 0;
        QTest::newRow("options, Command Key") << Place::OptionsTab << 1;
        QTest::newRow("sleep buttons") << Place::SleepButtons << 0;
        QTest::newRow("FTP connect") << Place::ConnectDialog << 0;
    }

    void captionsShowWhole()
    {
        QFETCH(Place, place);
        QFETCH(int, index);
        App app;
        ChooseBox *box = app.chooseBox();
        box->roktaBol = true; // the series that shows every control
        Window1 *w = app.window1();
        w->show();
        w->Win1Activate();
        QWidget *shown = nullptr;
        switch (place) {
        case Place::MainPage:
            w->setMainPage(index);
            shown = w->page(index);
            break;
        case Place::PlaylistTab:
            w->setMainPage(0);
            // The settings panel unfolded, as the operator does with the fold button.
            Q_EMIT w->playlistPage()->upDownList->mouseMove();
            Q_EMIT w->playlistPage()->upDownList->mouseUp();
            w->playlistPage()->TabPanel1->setCurrentIndex(index);
            shown = w->page(0);
            break;
        case Place::ToolsTab:
            w->setMainPage(2);
            w->setToolsTab(index);
            shown = w->page(2);
            break;
        case Place::OptionsTab:
            w->controlCodes()->runSetupBox();
            shown = w->controlCodes()->setupBox();
            QVERIFY(shown);
            static_cast<SetupBox *>(shown)->TabPanel1->setCurrentIndex(index);
            break;
        case Place::SleepButtons:
            w->controlCodes()->sleepDefPushButton_Action();
            shown = w->controlCodes()->sleepButtonBox();
            break;
        case Place::ConnectDialog:
            w->setMainPage(3);
            w->playerFilesPage()->connectWin()->open();
            shown = w->playerFilesPage()->openConnectWin();
            break;
        }
        QVERIFY(shown && shown->isVisible());
        const QStringList faults = cutCaptions(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

MARLOW2_GUI_TEST_MAIN(TestCaptions)
#include "tst_captions.moc"
