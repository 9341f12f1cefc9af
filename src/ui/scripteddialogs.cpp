/*
 * Stands in for the dialogs service in tests. Each showMessage or chooseFile call is recorded in
 * m_shown and answered from the queues the test filled. texts(), lastText() and fileDialogTitles()
 * read that record back, keeping only entries of one kind. The constructor installs the object as
 * the Dialogs instance, and the destructor uninstalls it.
 */
#include "ui/scripteddialogs.h"

#include <QCoreApplication>
#include <QTimer>

namespace marlow2 {

ScriptedDialogs::ScriptedDialogs(bool install)
    : m_installed(install)
{
    if (install)
        Dialogs::setInstance(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Uninstalls only if this object is still the instance, so a service installed after it stays
    // in place.
    if (m_installed && &Dialogs::instance() == this)
        Dialogs::setInstance(nullptr);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const Shown &s : m_shown) {
        if (s.kind == Shown::Message)
            result.append(s.text);
    }
    return result;
}

QString ScriptedDialogs::lastText() const
{
    const QStringList all = texts();
    return all.isEmpty() ? QString() : all.last();
}

QStringList ScriptedDialogs::fileDialogTitles() const
{
    QStringList result;
    for (const Shown &s : m_shown) {
        if (s.kind == Shown::File)
            result.append(s.file.title);
    }
    return result;
}

void ScriptedDialogs::clear()
{
    m_answers.clear();
    m_fileNames.clear();
    m_shown.clear();
    m_beeps = 0;
}

int ScriptedDialogs::showMessage(QWidget *, const MessageRequest &request)
{
    Shown s;
    s.kind = Shown::Message;
    // An empty title is recorded as the fixed default title.
    s.title = request.title.isEmpty() ? QStringLiteral("Marlow 2") : request.title;
    s.text = request.text;
    s.informative = wholeText(request.informative, request.lists, request.listGap);
    s.lists = request.lists;
    s.buttons = request.buttons;
    s.icon = request.icon;
    m_shown.append(s);
    // Runs before an answer is taken, so the callback can still queue the answer for this very
    // message.
    if (onMessage)
        onMessage(s);
    // With 0 buttons the result is -1, and with 1 button it is 0; neither takes an answer from the
    // queue. Queued answers count from 1: with 3 buttons, an answer of 2 gives index 1, and 5
    // gives -1. With the queue empty, escapeButton 2 gives 2, and escapeButton -1 gives the last
    // button, 2.
    const int count = int(request.buttons.size());
    if (count < 2)
        return count == 1 ? 0 : -1;
    if (!m_answers.isEmpty()) {
        const int answer = m_answers.dequeue();
        return answer >= 1 && answer <= count ? answer - 1 : -1;
    }
    return request.escapeButton >= 0 && request.escapeButton < count ? request.escapeButton : count - 1;
}

QString ScriptedDialogs::chooseFile(QWidget *, FileMode mode, const FileRequest &request)
{
    Shown s;
    s.kind = Shown::File;
    s.title = request.title;
    s.fileMode = mode;
    s.file = request;
    m_shown.append(s);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

void ScriptedDialogs::chooseFileSheet(
    QWidget *parent, FileMode mode, const FileRequest &request, std::function<void(const QString &)> done)
{
    const QString chosen = chooseFile(parent, mode, request);
    // The name is taken from the queue at once, but done runs on a later turn of the event loop,
    // after this method has returned.
    QTimer::singleShot(0, QCoreApplication::instance(), [done, chosen] {
        if (done)
            done(chosen);
    });
}

} // namespace marlow2
