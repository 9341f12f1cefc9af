#include "guardedhome.h"

#include "testmount.h"

#include <QDir>
#include <QEvent>
#include <QMetaEnum>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marlow2::test {

namespace {

using Op = TestMount::Op;

constexpr int kFindings = 512;

struct Finding
{
    Op op;
    char path[496];
};

// Shared between the test process and the process that serves its home.
struct Shared
{
    std::atomic<int> depth; // events the GUI thread is delivering now
    std::atomic<int> testSide; // the test's own work inside an event
    std::atomic<int> count; // findings recorded, all told
    Finding findings[kFindings];
};

Shared *g_shared = nullptr;
bool g_active = false;
QByteArray g_whyNot; // why the home is not guarded
pid_t g_tested = 0; // the test process, whose main thread is its GUI thread
QString g_media;
int g_reported = 0;
bool g_failedOutside = false;
bool g_skippedUnguarded = false;

const char *opName(Op op)
{
    static const char *const names[] = { "Getattr", "Readlink", "Readdir", "Opendir", "Access", "Statfs",
        "Mkdir", "Unlink", "Rmdir", "Symlink", "Rename", "Chmod", "Chown", "Truncate", "Utimens", "Open",
        "Create", "Read", "Write", "Flush", "Fsync" };
    const auto index = std::size_t(op);
    return index < sizeof names / sizeof *names ? names[index] : "Request";
}

// The toolkit's and the system's own per-user settings, read by the toolkit and the system's
// libraries where they need them: the desktop's names of the user's folders, the fonts'
// configuration and its old cache folder (looked at again whenever its rescan time has
// passed, at any paint), the MIME types, icon themes, the
// input method's compose table, the sound server's client settings and the multimedia
// plug-ins, the printing system's options. They hold none of the program's documents, and the
// program has no say over when they are read. A look at a folder above one of them (a lookup
// that finds no .local) is theirs too, but for the home itself.
bool exempt(Op op, const QByteArray &path)
{
    static const char *const prefixes[] = { "/.config/fontconfig", "/.fontconfig", "/.fonts", "/.local/share/fonts",
        "/.local/share/mime", "/.icons", "/.local/share/icons", "/.XCompose", "/.pulse", "/.config/pulse",
        "/.libvisual", "/.local/share/gstreamer-1.0", "/.cups", "/.config/user-dirs.dirs", "/.config/user-dirs.locale" };
    const bool look = op == Op::Getattr || op == Op::Access || op == Op::Readlink;
    for (const char *prefix : prefixes) {
        const QByteArray p(prefix);
        if (path.startsWith(p) && (path.size() == p.size() || path.at(p.size()) == '/' || path.at(p.size()) == '.'))
            return true;
        if (look && path.size() > 1 && p.startsWith(path) && p.at(path.size()) == '/')
            return true;
    }
    return false;
}

int stackSignal()
{
    return SIGRTMIN + 5;
}

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

void printStack(int)
{
    static const char line[] = "== the GUI thread's stack as it asked the guarded home:\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    } else {
        void *frames[64];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    }
}

int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    ::remove(path);
    return 0;
}

// The serving process: mounts home over backing, tells the test process, serves until the
// test process has gone, then unmounts and removes the whole root.
[[noreturn]] void serve(const QByteArray &root, int ready, int alive)
{
    ::signal(SIGINT, SIG_IGN); // the test process's last closes are still to be answered
    ::signal(SIGTERM, SIG_IGN);
    const bool stacks = qEnvironmentVariableIsSet("MARLOW2_GUARD_STACKS");
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO); // CTest reads the test's output until every writer is gone
        ::close(null);
    }
    {
        TestMount mount(QString::fromLocal8Bit(QByteArray(root + "/backing")), QString::fromLocal8Bit(QByteArray(root + "/home")));
        if (!mount.mounted()) {
            const QByteArray why = QByteArray("0") + mount.reason();
            [[maybe_unused]] const ssize_t n = ::write(ready, why.constData(), size_t(why.size()));
            ::_exit(1);
        }
        const pid_t tested = ::getppid();
        mount.setRule([tested, stacks](const TestMount::Request &request) {
            if (request.caller != tested || g_shared->depth.load() <= 0 || g_shared->testSide.load() > 0
                || exempt(request.op, request.path))
                return 0;
            // The GUI thread waits for this answer: nothing else records meanwhile.
            const int n = g_shared->count.load();
            Finding &finding = g_shared->findings[n % kFindings]; // the latest kFindings are kept
            finding.op = request.op;
            std::snprintf(finding.path, sizeof finding.path, "%s", request.path.constData());
            // The GUI thread takes this signal as its request returns, its stack still that of the call.
            if (stacks && n < 40)
                ::syscall(SYS_tgkill, tested, tested, stackSignal());
            g_shared->count.fetch_add(1);
            return 0;
        });
        [[maybe_unused]] const ssize_t told = ::write(ready, "1", 1);
        ::close(ready);
        char byte;
        while (::read(alive, &byte, 1) != 0 && errno == EINTR) { }
    }
    ::nftw(root.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::_exit(0);
}

} // namespace

bool GuardedHome::start(QByteArray *why)
{
    if (!canMountFuse(why))
        return false;
    QByteArray root = QFile::encodeName(QDir::tempPath()) + "/marlow2-test-XXXXXX";
    if (!::mkdtemp(root.data())) {
        *why = "no temporary folder";
        return false;
    }
    ::mkdir(QByteArray(root + "/backing").constData(), 0700);
    ::mkdir(QByteArray(root + "/home").constData(), 0700);
    void *memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int ready[2], alive[2];
    if (memory == MAP_FAILED || ::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(alive, O_CLOEXEC) != 0) {
        *why = "no shared memory or pipe";
        return false;
    }
    g_shared = new (memory) Shared {};
    std::fflush(nullptr);
    const pid_t server = ::fork();
    if (server < 0) {
        *why = "no process to serve the home";
        return false;
    }
    if (server == 0) {
        ::close(ready[0]);
        ::close(alive[1]);
        serve(root, ready[1], alive[0]);
    }
    ::close(ready[1]);
    ::close(alive[0]); // alive[1] stays open, unseen by programs this one starts, until it ends
    QByteArray answer(512, '\0');
    const ssize_t n = ::read(ready[0], answer.data(), size_t(answer.size()));
    ::close(ready[0]);
    if (n <= 0 || answer.at(0) != '1') {
        *why = n > 1 ? answer.mid(1, n - 1) : QByteArray("the home's file system did not start");
        ::close(alive[1]);
        ::waitpid(server, nullptr, 0);
        return false;
    }
    g_tested = ::getpid();
    if (qEnvironmentVariableIsSet("MARLOW2_GUARD_STACKS")) {
        struct sigaction action = {};
        action.sa_handler = printStack;
        action.sa_flags = SA_RESTART;
        ::sigaction(stackSignal(), &action, nullptr);
    }
    const QByteArray home = QByteArray(root + "/home");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", QByteArray(home + "/.config"));
    qputenv("XDG_DATA_HOME", QByteArray(home + "/.local/share"));
    qputenv("XDG_STATE_HOME", QByteArray(home + "/.local/state"));
    // Caches and sockets stay on this computer, as a desktop keeps them.
    qputenv("XDG_CACHE_HOME", QByteArray(root + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QByteArray(root + "/runtime"));
    ::mkdir(QByteArray(root + "/cache").constData(), 0700);
    ::mkdir(QByteArray(root + "/runtime").constData(), 0700);
    ::mkdir(QByteArray(home + "/Documents").constData(), 0700);
    ::mkdir(QByteArray(home + "/Media").constData(), 0700);
    g_media = QFile::decodeName(QByteArray(home + "/Media"));
    g_active = true;
    return true;
}

bool GuardedHome::active()
{
    return g_active;
}

QString GuardedHome::whyNotGuarded()
{
    return g_active ? QString() : QString::fromLocal8Bit(g_whyNot);
}

QString GuardedHome::mediaFolder()
{
    return g_media;
}

void GuardedHome::noteSkippedUnguarded()
{
    g_skippedUnguarded = true;
}

int GuardedHome::findings()
{
    return g_shared ? g_shared->count.load() : 0;
}

void GuardedHome::enterEvent()
{
    g_shared->depth.fetch_add(1, std::memory_order_relaxed);
}

void GuardedHome::leaveEvent()
{
    g_shared->depth.fetch_sub(1, std::memory_order_relaxed);
}

void GuardedHome::enterTestSide()
{
    if (g_shared)
        g_shared->testSide.fetch_add(1, std::memory_order_relaxed);
}

void GuardedHome::leaveTestSide()
{
    if (g_shared)
        g_shared->testSide.fetch_sub(1, std::memory_order_relaxed);
}

int GuardedHomeKind::verdict()
{
    if (g_failedOutside) {
        std::fprintf(stderr, "FAIL! the GUI thread asked the guarded home outside a test function (above)\n");
        return 1;
    }
    return g_skippedUnguarded ? MARLOW2_TEST_SKIP_CODE : 0;
}

QTemporaryDir *GuardedHomeKind::make()
{
    QByteArray why;
    if (!qEnvironmentVariableIsEmpty("MARLOW2_TEST_NO_GUARDED_HOME"))
        why = "MARLOW2_TEST_NO_GUARDED_HOME is set";
    else if (GuardedHome::start(&why))
        return nullptr;
    g_whyNot = why;
    std::fprintf(stderr, "The home is not guarded: %s\n", why.constData());
    return isolateHome();
}

namespace {

QString describe(const char *className, const QString &name, int eventType)
{
    const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(eventType);
    QString text = QString::fromLatin1(type ? type : "an event") + QStringLiteral(" to ")
        + QString::fromLatin1(className);
    if (!name.isEmpty())
        text += QStringLiteral(" \"") + name + QStringLiteral("\"");
    return text;
}

void reportNew(const char *className, const QString &name, int eventType)
{
    const int count = g_shared->count.load();
    if (count <= g_reported)
        return;
    // Each request once, in the order asked.
    QStringList requests;
    for (int i = std::max(g_reported, count - kFindings); i < count; ++i) {
        const Finding &finding = g_shared->findings[i % kFindings];
        const QString request = QString::fromLatin1(opName(finding.op)) + QStringLiteral(" ")
            + QString::fromUtf8(finding.path);
        if (!requests.contains(request))
            requests.append(request);
    }
    const QString message = QStringLiteral("the GUI thread asked the guarded home %1 times, delivering ")
                                .arg(count - g_reported)
        + describe(className, name, eventType) + QStringLiteral(": ") + requests.join(QStringLiteral("; "));
    g_reported = count;
    if (QTest::currentTestFunction()) {
        QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
    } else {
        std::fprintf(stderr, "FAIL! %s\n", message.toUtf8().constData());
        g_failedOutside = true;
    }
}

} // namespace

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    if (!g_active || ::gettid() != g_tested)
        return QApplication::notify(receiver, event);
    // The receiver may be gone when the event has been delivered (a deferred delete).
    const char *className = receiver ? receiver->metaObject()->className() : "nothing";
    const QString name = receiver ? receiver->objectName() : QString();
    const int type = event->type();
    GuardedHome::enterEvent();
    const bool done = QApplication::notify(receiver, event);
    GuardedHome::leaveEvent();
    if (g_shared->count.load(std::memory_order_relaxed) > g_reported)
        reportNew(className, name, type);
    return done;
}

} // namespace marlow2::test
