// A window at the process's limit of threads (tst_threadlimit): run as a user of its own, it
// sets that limit just above the threads it has, before or after the program's start (the
// toolkit's pool kept, as App's start keeps it), clicks a row of a file list and paints as
// the list does. It prints "answered" and ends 0 once all that is done; a window that waits
// for a thread that never comes never ends (the test kills it at its bound).
//
// Usage: marlow2_threadlimitwindow before|after UID

#include "core/threadstart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int threads()
{
    int n = 0;
    DIR *folder = ::opendir("/proc/self/task");
    if (!folder)
        return -1;
    while (const dirent *entry = ::readdir(folder))
        n += entry->d_name[0] != '.';
    ::closedir(folder);
    return n;
}

// The limit counts every thread of the user: one thread more than this process has now.
bool limitJustAbove()
{
    const rlim_t most = rlim_t(threads() + 1);
    const rlimit limit { most, most };
    return ::setrlimit(RLIMIT_NPROC, &limit) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "before") != 0 && std::strcmp(argv[1], "after") != 0))
        return 2;
    const bool before = std::strcmp(argv[1], "before") == 0;
    // A user nothing else runs as: its threads are this process's alone. The limit binds no
    // root (who may exceed it).
    const auto user = uid_t(std::strtoul(argv[2], nullptr, 10));
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(user)) != 0 || ::setuid(user) != 0) {
        std::perror("setuid");
        return 3;
    }
    if (before && !limitJustAbove())
        return 4;
    QApplication application(argc, argv);
    marlow2::keepToolkitPoolThreads();
    if (!before && !limitJustAbove())
        return 4;

    // A file list as the media browser's, a row clicked, and the window painted.
    QTreeWidget list;
    list.setColumnCount(4);
    for (int row = 0; row < 200; ++row) {
        auto *item = new QTreeWidgetItem(&list);
        for (int column = 0; column < 4; ++column)
            item->setText(column, QStringLiteral("file %1.mpg %2").arg(row).arg(column));
    }
    list.resize(1200, 900);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        return 5;
    const QRect row = list.visualItemRect(list.topLevelItem(3));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    if (list.currentItem() != list.topLevelItem(3))
        return 6;
    QApplication::processEvents();
    if (list.grab().isNull())
        return 7;
    // What the list's painter does with a row's lines, on a window's size: the raster engine
    // shares such a stroke out among the toolkit's pool and waits for every part.
    QImage window(1200, 900, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    for (int i = 0; i < 4; ++i) {
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::darkBlue, 9));
        painter.drawEllipse(10, 10, 1100, 850);
        painter.fillRect(window.rect(), QColor(10, 20, 30, 100));
    }
    QApplication::processEvents();
    std::puts("answered");
    return 0;
}
