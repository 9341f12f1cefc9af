#include "ui/mediumwait.h"

#include "core/mediumtask.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace marlow2 {

namespace {

// The wait's task, on the thread of its work.
thread_local const std::function<bool()> *t_wanted = nullptr;

// Takes the task's answer on the GUI thread and ends the wait.
class WaitReceiver : public QObject
{
public:
    QEventLoop loop;
    bool answered = false;

    void done()
    {
        answered = true;
        loop.quit();
    }
};

// "Waiting for PATH …" with Cancel; Escape is Cancel.
QDialog *makeWaitBox(QWidget *parent, const QString &path)
{
    auto *box = new QDialog(parent);
    box->setObjectName(QLatin1String(kMediumWaitBoxName));
    box->setWindowTitle(QStringLiteral("Marlow 2"));
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(box);
    auto *text = new QLabel(QStringLiteral("Waiting for ") + path + QStringLiteral(" \u2026"), box);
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
    auto task = makeTask<MediumTask<WaitReceiver>>(&receiver);
    const bool started
        = startMediumTask(task, [work = std::move(work)](MediumTask<WaitReceiver> &self) {
              if (!self.wanted())
                  return;
              const std::function<bool()> wanted = [&self] { return self.wanted(); };
              t_wanted = &wanted;
              work();
              t_wanted = nullptr;
              self.answer([](WaitReceiver *r) { r->done(); });
          });

    if (started) {
        // A medium that answers at once shows nothing, and no input is taken meanwhile.
        QTimer delay;
        delay.setSingleShot(true);
        QObject::connect(&delay, &QTimer::timeout, &receiver.loop, &QEventLoop::quit);
        delay.start(kMediumWaitDelayMs);
        receiver.loop.exec(QEventLoop::ExcludeUserInputEvents);
        delay.stop();
    }
    if (started && !receiver.answered) {
        // A box that goes with its window (the window closed meanwhile) is a Cancel too.
        QPointer<QDialog> box = makeWaitBox(parent, path);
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
    }

    // Dropped at once: whatever the medium does with the work, nothing waits for it.
    task.reset();
    if (receiver.answered)
        return true;
    Dialogs::instance().message(parent,
        QStringLiteral("The medium of ") + path + QStringLiteral(" did not answer."),
        access == MediumAccess::Write ? QStringLiteral("The file may not have been written.") : QString(),
        Dialogs::Icon::Caution);
    return false;
}

} // namespace marlow2
