// Starts the program in a temporary home and renders its windows to PNG files:
// chooser.png, about.png, window-page0.png ... window-page4.png (after the Kipra series
// was chosen) and the IP Locator and ZK Remote tabs, window-tools3.png and
// window-tools4.png (their discovery goes to loopback). Meant to run offscreen:
//
//     QT_QPA_PLATFORM=offscreen build/tools/marlow2_screenshot /tmp/shots
//
// The real home is never touched: HOME and the XDG folders point into a temporary folder.

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "core/programend.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool save(QWidget *w, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: marlow2_screenshot <output folder>\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-shot-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("MARLOW2_NO_KEYRING", "1");
    qputenv("MARLOW2_DISCOVERY_TARGET", "127.0.0.1:30303"); // the IP Locator tab searches loopback only
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    bool ok = true;
    {
        marlow2::App app;
        app.start();
        QTest::qWait(100);
        ok = save(app.chooseBox(), out, QStringLiteral("chooser.png")) && ok;
        ok = save(app.aboutBox(), out, QStringLiteral("about.png")) && ok;
        app.aboutBox()->okButton->click();
        app.chooseBox()->kipraButton->click();
        QTest::qWait(100);
        marlow2::Window1 *w = app.window1();
        for (int page = 0; page < 5; ++page) {
            w->setMainPage(page);
            QTest::qWait(50);
            ok = save(w, out, QStringLiteral("window-page%1.png").arg(page)) && ok;
        }
        for (int tab : { marlow2::ToolsTab::IpLocator, marlow2::ToolsTab::Remote }) {
            w->setMainPage(marlow2::MainPage::Tools);
            w->setToolsTab(tab);
            QTest::qWait(50);
            ok = save(w, out, QStringLiteral("window-tools%1.png").arg(tab)) && ok;
        }
        w->setMainPage(marlow2::MainPage::Playlist);
    }
    // The program's volumes were asked at its start: a mount on the machine that does not
    // answer still holds that thread, which nothing waits for, as at the program's own end.
    // The home goes first, as the end may run no destructor.
    home.remove();
    return marlow2::endLeavingMediumThreads(ok ? 0 : 1);
}
