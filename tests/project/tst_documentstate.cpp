// The change marker and the save prompt.

#include "app/app.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "guitestmain.h"
#include "ui/scripteddialogs.h"

#include <QAction>
#include <QTest>

using namespace marlow2;

// Each test makes its own ScriptedDialogs and App, so no state carries over between rows.
class TestDocumentState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changeMarker_data();
    void changeMarker();
    void changeMarkerOnceOnly();
    void saveMsgBox_data();
    void saveMsgBox();
};

// Each row gives the main page and the number of track rows. It then gives what needSaveMark
// should leave: the title, both headers, column 5 of the first stored-playlist row and the
// project's saved flag.
void TestDocumentState::changeMarker_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pllHeader");
    QTest::addColumn<QString>("prjHeader");
    QTest::addColumn<QString>("savedMark");
    QTest::addColumn<bool>("prjSaved");

    // Before: title "T", pllHeader "a.pll", prjHeader "p.prj", column 5 "Yes", project saved.
    QTest::newRow("playlist") << 0 << 2 << "a.pll * - Marlow 2"
                              << "a.pll * "
                              << "p.prj"
                              << "" << true;
    // On the playlist page with no track rows nothing is marked, so the title, headers and column
    // 5 stay as they were.
    QTest::newRow("playlist without tracks") << 0 << 0 << "T"
                                             << "a.pll"
                                             << "p.prj"
                                             << "Yes" << true;
    // On the project page the project header is marked and prjSavedBool is cleared whether or not
    // there are rows. The playlist's column 5 keeps Yes.
    QTest::newRow("project") << 1 << 2 << "p.prj * - Marlow 2"
                             << "a.pll"
                             << "p.prj * "
                             << "Yes" << false;
    QTest::newRow("project without tasks") << 1 << 0 << "p.prj * - Marlow 2"
                                           << "a.pll"
                                           << "p.prj * "
                                           << "Yes" << false;
    // Pages 2 to 4 leave every field as it was.
    QTest::newRow("Tools") << 2 << 2 << "T"
                           << "a.pll"
                           << "p.prj"
                           << "Yes" << true;
    QTest::newRow("player files") << 3 << 2 << "T"
                                  << "a.pll"
                                  << "p.prj"
                                  << "Yes" << true;
    QTest::newRow("Deploy") << 4 << 2 << "T"
                            << "a.pll"
                            << "p.prj"
                            << "Yes" << true;
}

void TestDocumentState::changeMarker()
{
    QFETCH(int, page);
    QFETCH(int, tracks);
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    for (int i = 0; i < tracks; ++i)
        w->trackListbox()->addRow({ QString::number(i + 1), QStringLiteral("t.mp4") });
    w->storePlaylistListbox()->setCell(0, 5, QStringLiteral("Yes"));
    app.pllHeader = QStringLiteral("a.pll");
    app.prjHeader = QStringLiteral("p.prj");
    app.prjSavedBool = true;
    w->setMainPage(page);
    w->setWindowTitle(QStringLiteral("T"));

    // The argument names the document being changed: the playlist header on page 0, the project
    // header on the other pages.
    app.needSaveMark(page == 0 ? QStringLiteral("a.pll") : QStringLiteral("p.prj"));

    QTEST(w->windowTitle(), "title");
    QTEST(app.pllHeader, "pllHeader");
    QTEST(app.prjHeader, "prjHeader");
    QTEST(w->storePlaylistListbox()->cell(0, 5), "savedMark");
    QTEST(app.prjSavedBool, "prjSaved");
}

// Three calls to needSaveMark must add the " * " marker only once.
void TestDocumentState::changeMarkerOnceOnly()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->setMainPage(MainPage::Schedule);
    for (int i = 0; i < 3; ++i)
        app.needSaveMark(app.prjTempHeader);
    QCOMPARE(app.prjHeader, QStringLiteral("newprj.prj * "));
    QCOMPARE(w->windowTitle(), QStringLiteral("newprj.prj * - Marlow 2"));
    // The page switch's form of the title: two blanks before the dash.
    w->toolbar()->editPlaylistItem()->trigger();
    w->toolbar()->scheduleItem()->trigger();
    QCOMPARE(w->windowTitle(), QStringLiteral("newprj.prj *  - Marlow 2"));
}

// kind picks the explanation and the buttons. Kind 1 adds Cancel as a third button, while kinds 2
// and 3 offer only Save and Don't Save. result numbers the button pressed from 1.
void TestDocumentState::saveMsgBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");

    const QStringList three { QStringLiteral("Save"), QStringLiteral("Don't Save"),
        QStringLiteral("Cancel") };
    const QStringList two { QStringLiteral("Save"), QStringLiteral("Don't Save") };
    const QString lost = QStringLiteral("If you don't save, your changes will be lost.");
    const QString deploy = QStringLiteral("If you don't save, your cannot deploy the contents.");
    const QString exportText = QStringLiteral("If you don't save, your cannot export the contents.");
    QTest::newRow("kind 1, Save") << 1 << lost << three << 1 << 1;
    QTest::newRow("kind 1, Don't Save") << 1 << lost << three << 2 << 2;
    QTest::newRow("kind 1, Cancel") << 1 << lost << three << 3 << 3;
    // An answer of 0 scripts no answer at all, and this row expects 3, the Cancel result.
    QTest::newRow("kind 1, Escape") << 1 << lost << three << 0 << 3;
    QTest::newRow("kind 2, Save") << 2 << deploy << two << 1 << 1;
    QTest::newRow("kind 2, Don't Save") << 2 << deploy << two << 2 << 2;
    QTest::newRow("kind 3, Save") << 3 << exportText << two << 1 << 1;
    QTest::newRow("kind 3, Don't Save") << 3 << exportText << two << 2 << 2;
}

void TestDocumentState::saveMsgBox()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    ScriptedDialogs dialogs;
    App app;
    if (answer > 0)
        dialogs.setNextAnswer(answer);
    const QString question
        = QStringLiteral("Do you want to save the changes you made in the playlist \"a.pll\" ?");
    QTEST(app.saveMsgBox(question, kind), "result");
    // Exactly one dialog must be shown for each call, with the question as its main text.
    QCOMPARE(dialogs.shown().size(), 1);
    const ScriptedDialogs::Shown &shown = dialogs.shown().first();
    QCOMPARE(shown.title, QStringLiteral("Marlow 2"));
    QCOMPARE(shown.text, question);
    QTEST(shown.informative, "explanation");
    QTEST(shown.buttons, "buttons");
    QCOMPARE(shown.icon, Dialogs::Icon::Caution);
}

MARLOW2_GUI_TEST_MAIN(TestDocumentState)
#include "tst_documentstate.moc"
