// marlow2_stuckmount MOUNTPOINT [BACKING]: mounts a file system that does not answer over
// MOUNTPOINT, in the caller's mount namespace, until the program gets SIGINT or SIGTERM; then
// lets every waiting request go and unmounts. For trying the program, or the whole test
// suite, with a mount on the machine that does not answer. Needs root and /dev/fuse.

#include "testmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT [BACKING]\n", argv[0]);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr); // the serving threads inherit the mask
    QTemporaryDir scratch;
    const QString backing = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    marlow2::test::TestMount mount(backing, QString::fromLocal8Bit(argv[1]));
    if (!mount.mounted()) {
        std::fprintf(stderr, "cannot mount: %s\n", mount.reason().constData());
        return 1;
    }
    mount.setGuardTime(24 * 3600 * 1000);
    mount.hold();
    std::printf("holding %s; SIGINT or SIGTERM releases and unmounts\n", argv[1]);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
