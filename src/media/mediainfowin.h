#pragma once

// The media details window ("Detail"): the report of the media information tool for one
// file, one row per line split into a label and a value column, and a button that saves
// the report as a text file.

#include "core/mediumwrite.h"
#include "media/mediareport.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QPushButton;

namespace marlow2 {

class ListBox;

class mediaInfoWin : public QWidget
{
    Q_OBJECT
public:
    // mainWindow: the window it floats over; `Event_Open` places it by that window.
    explicit mediaInfoWin(QWidget *mainWindow);
    ~mediaInfoWin() override;

    // The report shown (its bytes are what "Save to text file" writes) and where the
    // report file lies.
    void setReport(const QByteArray &report);
    QByteArray report() const { return m_report; }
    void clearReport();
    QString inTextPath;

    ListBox *infoListbox() const { return m_infoListbox; }
    QPushButton *saveTextButton() const { return m_saveTextButton; }

    // Places the window beside the main window: left edge at its left + 425, height its
    // height; run once, when the window is made.
    void Event_Open();

    void saveTextButton_Action();
    // Asks where to save ("Untitled.txt" in Documents; the dialog opens once the Documents
    // folder is known) and writes the report there atomically, on a thread of its own: the
    // result is told from the event loop once the medium has answered; on failure the old
    // file stays. A window closed first tells nothing.
    void saveTxtFile();

Q_SIGNALS:
    // The window closed, by whatever route.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each column as wide as the rest of the list, or its texts where they are wider.
    void fitColumns();
    QWidget *m_mainWindow;
    ListBox *m_infoListbox;
    QPushButton *m_saveTextButton;
    QByteArray m_report;
    void chooseTextFile(const QString &documents);
    void saveReport(const QString &path);

    TaskHandle<MediumTask<mediaInfoWin>> m_documentsAsk; // where the Documents folder is
    MediumWrites<mediaInfoWin> m_saves; // the saves under way, each until its answer
};

} // namespace marlow2
