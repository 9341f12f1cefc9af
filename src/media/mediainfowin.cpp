#include "media/mediainfowin.h"

#include "app/filetypes.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/visiblename.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>

namespace marlow2 {

mediaInfoWin::mediaInfoWin(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_mainWindow(mainWindow)
    , m_infoListbox(new ListBox(2))
    , m_saveTextButton(new QPushButton(QStringLiteral("Save to text file")))
{
    setObjectName(QStringLiteral("mediaInfoWin"));
    setWindowTitle(QStringLiteral("Detail"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(470, 600);
    setMinimumSize(470, 400);
    setMaximumSize(32000, 32000);

    Anchors *anchors = Anchors::attach(this, QSize(470, 600));
    anchors->place(m_infoListbox, QRect(7, -1, 456, 548), LockAll);
    anchors->place(m_saveTextButton, QRect(345, 559, 118, 20), LockRight | LockBottom);

    // Two columns, the first 200 pixels wide and the second the rest; no heading.
    m_infoListbox->setObjectName(QStringLiteral("infoListbox"));
    m_infoListbox->setColumnWidths(QStringLiteral("200,*"));
    m_infoListbox->setMultipleSelection(true);
    // The tool pads its labels with blanks, which the cells keep: cut them off plainly
    // rather than marking them as elided.
    m_infoListbox->setTextElideMode(Qt::ElideNone);
    m_infoListbox->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_infoListbox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_infoListbox->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_saveTextButton->setObjectName(QStringLiteral("saveTextButton"));
    m_saveTextButton->setAutoDefault(false);
    m_saveTextButton->setDefault(false);
    setTabOrder(m_infoListbox, m_saveTextButton);
    connect(m_saveTextButton, &QPushButton::clicked, this, &mediaInfoWin::saveTextButton_Action);
}

void mediaInfoWin::Event_Open()
{
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->geometry();
    setGeometry(main.left() + 425, main.top(), width(), qMax(minimumHeight(), m_mainWindow->height()));
}

void mediaInfoWin::setReport(const QByteArray &report)
{
    m_report = report;
    m_infoListbox->deleteAllRows();
    const QList<media::ReportRow> rows = media::parseMediaReport(report);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const media::ReportRow &row : rows)
        items.append(new QTreeWidgetItem(QStringList { row.label, row.value }));
    m_infoListbox->addTopLevelItems(items);
}

void mediaInfoWin::clearReport()
{
    m_report.clear();
    m_infoListbox->deleteAllRows();
}

void mediaInfoWin::saveTextButton_Action()
{
    saveTxtFile();
}

void mediaInfoWin::saveTxtFile()
{
    Dialogs::FileRequest request;
    request.folder = folders::documentsFolder();
    request.suggestedName = QStringLiteral("Untitled.txt");
    request.filter = FileTypes::pTextFile().filter();
    const QString path = Dialogs::instance().saveFile(this, request);
    if (path.isEmpty())
        return;
    // The report is written whole through a temporary file: a failure leaves the file that
    // was there untouched, and the operator is told so instead of being told it worked.
    QString error;
    if (writeFileAtomically(path, m_report, &error))
        Dialogs::instance().message(this, QStringLiteral("File save completed."));
    else
        Dialogs::instance().message(this,
            QStringLiteral("The file ( ") + visibleName(QFileInfo(path).fileName())
                + QStringLiteral(" ) could not be saved."),
            error);
}

void mediaInfoWin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace marlow2
