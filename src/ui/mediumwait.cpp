#include "ui/mediumwait.h"

#include "core/mediumreading.h"
#include "core/mediumtask.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace marlow2 {

namespace {

// The wait's task, on the thread of its work.
thread_local const std::function<bool()> *t_wanted = nullptr;

std::function<void()> &quitAfterWait()
{
    static std::function<void()> quit;
    return quit;
}

// "Waiting for PATH …" while the work waits on the medium, "Reading PATH …" while it works
// through what the medium gave.
QString waitText(const QString &path, bool reading)
{
    return (reading ? QStringLiteral("Reading ") : QStringLiteral("Waiting for ")) + path + QStringLiteral(" \u2026");
}

// Takes the task's answers on the GUI thread and ends the wait.
class WaitReceiver : public QObject
{
public:
    QEventLoop loop;
    bool answered = false;
    bool reading = false; // the medium has answered and the work reads what it gave
    QPointer<QLabel> text; // the wait box's, once it shows
    QString path;

    void done()
    {
        answered = true;
        loop.quit();
    }

    void setReading(bool now)
    {
        reading = now;
        if (text)
            text->setText(waitText(path, reading));
    }
};

// Runs work as the receiver's task: false when no thread could be made.
bool startWait(WaitReceiver &receiver, TaskHandle<MediumTask<WaitReceiver>> &task, std::function<void()> work)
{
    task = makeTask<MediumTask<WaitReceiver>>(&receiver);
    return startMediumTask(task, [work = std::move(work)](MediumTask<WaitReceiver> &self) {
        if (!self.wanted())
            return;
        const std::function<bool()> wanted = [&self] { return self.wanted(); };
        t_wanted = &wanted;
        const std::function<void(bool)> reading = [&self](bool now) {
            self.answer([now](WaitReceiver *r) { r->setReading(now); });
        };
        {
            const MediumReadingListener listener(&reading);
            work();
        }
        t_wanted = nullptr;
        self.answer([](WaitReceiver *r) { r->done(); });
    });
}

// Waits for the answer at most milliseconds, the event loop turning and taking no input.
// Turned here rather than by a local loop's exec(), which returns at once once the
// application has been asked to quit (the program's end waits so).
void waitWithoutInput(WaitReceiver &receiver, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QTimer wake; // the deadline ends the wait for more events
    wake.setSingleShot(true);
    wake.start(milliseconds);
    while (!receiver.answered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

// Ctrl+Q, File > Quit's key, or the desktop's own quit key.
bool isQuitKey(const QKeyEvent &key)
{
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q) || key.matches(QKeySequence::Quit);
}

// While the wait box shows, the quit key in it and the application's quit request (the
// desktop's, the session's) end the wait as Cancel does; the quit is asked again once the
// command has ended.
class QuitWhileWaiting : public QObject
{
public:
    explicit QuitWhileWaiting(QDialog *box)
        : m_box(box)
    {
        QCoreApplication::instance()->installEventFilter(this);
        box->installEventFilter(this); // the quit key, which no control of the box takes
    }
    ~QuitWhileWaiting() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool asked = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool quitKey = watched == m_box && event->type() == QEvent::KeyPress && isQuitKey(*static_cast<QKeyEvent *>(event));
        if (quitKey || (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)) {
            take();
            return true;
        }
        return false;
    }

private:
    void take()
    {
        asked = true;
        if (m_box)
            m_box->reject();
    }

    QPointer<QDialog> m_box;
};

// The wait's text with Cancel; Escape is Cancel.
QDialog *makeWaitBox(QWidget *parent, WaitReceiver &receiver)
{
    auto *box = new QDialog(parent);
    box->setObjectName(QLatin1String(kMediumWaitBoxName));
    box->setWindowTitle(QStringLiteral("Marlow 2"));
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(box);
    auto *text = new QLabel(waitText(receiver.path, receiver.reading), box);
    receiver.text = text;
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(box);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return box;
}

} // namespace

bool mediumWorkWanted()
{
    return !t_wanted || (*t_wanted)();
}

bool waitForMedium(QWidget *parent, const QString &path, MediumAccess access, std::function<void()> work)
{
    WaitReceiver receiver;
    receiver.path = path;
    TaskHandle<MediumTask<WaitReceiver>> task;
    const bool started = startWait(receiver, task, std::move(work));

    // A medium that answers at once shows nothing, and no input is taken meanwhile.
    if (started)
        waitWithoutInput(receiver, kMediumWaitDelayMs);
    bool quitAsked = false;
    if (started && !receiver.answered) {
        // The box takes the focus; it goes back where the operator was once the box has gone.
        // (Its window's, when no window is active yet after an earlier box.)
        QPointer<QWidget> focused = QApplication::focusWidget();
        if (!focused && parent)
            focused = parent->window()->focusWidget();
        // A box that goes with its window (the window closed meanwhile) is a Cancel too.
        QPointer<QDialog> box = makeWaitBox(parent, receiver);
        QuitWhileWaiting quit(box);
        QObject::connect(box, &QDialog::rejected, &receiver.loop, &QEventLoop::quit);
        QObject::connect(box, &QObject::destroyed, &receiver.loop, &QEventLoop::quit);
        box->open();
        Dialogs::keepWithinScreen(box);
        receiver.loop.exec();
        if (box) {
            QObject::disconnect(box, nullptr, &receiver.loop, nullptr);
            box->hide();
            box->deleteLater();
        }
        if (focused && focused->isVisible() && focused->isEnabled()) {
            // At once, not when the window system gets round to it: the operator's next key
            // goes to the field.
            QApplication::setActiveWindow(focused->window());
            focused->setFocus(Qt::OtherFocusReason);
        }
        quitAsked = quit.asked;
    }

    // Dropped at once: whatever the medium does with the work, nothing waits for it.
    task.reset();
    if (!started) {
        Dialogs::instance().message(parent, mediumThreadRefusedText(), QString(), Dialogs::Icon::Caution);
    } else if (!receiver.answered && receiver.reading) {
        // The medium answered: the operator stopped the reading of what it gave.
        if (access == MediumAccess::Write)
            Dialogs::instance().message(parent, QStringLiteral("The command was cancelled while it read ") + path + u'.',
                QStringLiteral("The file may not have been written."), Dialogs::Icon::Caution);
    } else if (!receiver.answered) {
        Dialogs::instance().message(parent,
            QStringLiteral("The medium of ") + path + QStringLiteral(" did not answer."),
            access == MediumAccess::Write ? QStringLiteral("The file may not have been written.") : QString(),
            Dialogs::Icon::Caution);
    }
    // The command ends first; the quit then goes on from the event loop.
    if (quitAsked && quitAfterWait())
        QMetaObject::invokeMethod(QCoreApplication::instance(), quitAfterWait(), Qt::QueuedConnection);
    return receiver.answered;
}

bool waitForMediumWithin(int milliseconds, std::function<void()> work, bool *started)
{
    WaitReceiver receiver;
    TaskHandle<MediumTask<WaitReceiver>> task;
    const bool made = startWait(receiver, task, std::move(work));
    if (started)
        *started = made;
    if (made)
        waitWithoutInput(receiver, milliseconds);
    task.reset();
    return receiver.answered;
}

void setQuitAfterMediumWait(std::function<void()> quit)
{
    quitAfterWait() = std::move(quit);
}

} // namespace marlow2
