#pragma once

// ScriptedDialogs: the dialogs service for tests. It shows nothing; it answers from queues
// that the test fills and records every request, so a test compares the exact texts.
//
//     ScriptedDialogs dialogs;              // installs itself, uninstalls when destroyed
//     dialogs.setNextAnswer(2);             // the next question: second button (Don't Save)
//     dialogs.setNextFileName(path);        // the next file dialog chooses path
//     ... run the command ...
//     QCOMPARE(dialogs.texts(), QStringList{"Do you want to save ..."});
//
// Answers are button numbers from 1 (for the save prompt: 1 Save, 2 Don't Save,
// 3 Cancel; for a question: 1 Yes, 2 No). Only messages with two or more buttons take an
// answer from the queue; with the queue empty they get their escape button, or the last
// button when they have none. A file dialog takes the next file name; an empty name, or an
// empty queue, is a cancelled dialog. Sheets answer on the next turn of the event loop.

#include "ui/dialogs.h"

#include <QList>
#include <QQueue>

namespace marlow2 {

class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        enum Kind { Message, File } kind = Message;
        QString title;
        QString text; // the message text (files: empty)
        QString informative; // with its lists whole
        QList<NameList> lists;
        QStringList buttons;
        Icon icon = Icon::None;
        FileMode fileMode = FileMode::Open;
        FileRequest file; // for file dialogs
    };

    // install: make this the service in use until destroyed.
    explicit ScriptedDialogs(bool install = true);
    ~ScriptedDialogs() override;

    void setNextAnswer(int button) { m_answers.enqueue(button); }
    void setNextFileName(const QString &path) { m_fileNames.enqueue(path); }
    int pendingAnswers() const { return int(m_answers.size()); }
    int pendingFileNames() const { return int(m_fileNames.size()); }

    const QList<Shown> &shown() const { return m_shown; }
    // Called as each message is shown, while what lies behind it is still on the screen.
    std::function<void(const Shown &)> onMessage;
    // The texts of the messages shown, in order.
    QStringList texts() const;
    QString lastText() const;
    // The titles of the file dialogs shown, in order.
    QStringList fileDialogTitles() const;
    int beeps() const { return m_beeps; }
    void clear();

    int showMessage(QWidget *parent, const MessageRequest &request) override;
    QString chooseFile(QWidget *parent, FileMode mode, const FileRequest &request) override;
    void chooseFileSheet(QWidget *parent, FileMode mode, const FileRequest &request,
        std::function<void(const QString &)> done) override;
    void beep() override { ++m_beeps; }

private:
    bool m_installed;
    QQueue<int> m_answers;
    QQueue<QString> m_fileNames;
    QList<Shown> m_shown;
    int m_beeps = 0;
};

} // namespace marlow2
