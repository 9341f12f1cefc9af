#include "media/mediainfowin.h"

#include "app/filetypes.h"
#include "core/folders.h"
#include "core/mediumwrite.h"
#include "core/visiblename.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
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

    // Two columns, the first 200 pixels wide and the second the rest, each wider where its
    // texts need it (fitColumns), the list then scrolling sideways; no heading.
    m_infoListbox->setObjectName(QStringLiteral("infoListbox"));
    m_infoListbox->viewport()->installEventFilter(this);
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
    fitColumns();
}

void mediaInfoWin::fitColumns()
{
    // A label or a value is never cut at the right edge: its column takes its width (the
    // rows the view measures for it, each cut at what a cell shows of a text) and the list
    // scrolls sideways.
    const QAbstractItemView *view = m_infoListbox;
    const int labels = qMax(200, view->sizeHintForColumn(0));
    m_infoListbox->setColumnWidth(0, labels);
    m_infoListbox->setColumnWidth(1, qMax(m_infoListbox->viewport()->width() - labels, view->sizeHintForColumn(1)));
}

bool mediaInfoWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_infoListbox->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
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
    // Where the Documents folder is, is read from the user's settings in the home folder,
    // which may not answer: asked off the window's thread, the save dialog opens once it is
    // known.
    if (m_documentsAsk)
        return; // the dialog is on its way
    m_documentsAsk = askMedium(this, [] { return folders::documentsFolder(); },
        [](mediaInfoWin *window, const QString &documents) { window->chooseTextFile(documents); });
    if (!m_documentsAsk->wanted()) { // no thread to ask with: no dialog
        m_documentsAsk.reset();
        Dialogs::instance().message(this, mediumThreadRefusedText());
    }
}

void mediaInfoWin::chooseTextFile(const QString &documents)
{
    m_documentsAsk.reset();
    Dialogs::FileRequest request;
    request.folder = documents;
    request.suggestedName = QStringLiteral("Untitled.txt");
    request.filter = FileTypes::pTextFile().filter();
    Dialogs::instance().chooseFileSheet(
        this, Dialogs::FileMode::Save, request, [window = QPointer<mediaInfoWin>(this)](const QString &path) {
            if (window && !path.isEmpty())
                window->saveReport(path);
        });
}

void mediaInfoWin::saveReport(const QString &path)
{
    // The report is written whole through a temporary file, off the window's thread (the
    // folder may lie on a card or share that does not answer): a failure leaves the file that
    // was there untouched, and the operator is told so, once the medium has answered,
    // instead of being told it worked.
    const QString name = visibleName(QFileInfo(path).fileName());
    writeFileOnMedium(this, &mediaInfoWin::m_saves, path, m_report,
        [name](mediaInfoWin *window, bool written, const QString &reason) {
            if (written)
                Dialogs::instance().message(window, QStringLiteral("File save completed."));
            else
                Dialogs::instance().message(window,
                    QStringLiteral("The file ( ") + name + QStringLiteral(" ) could not be saved."), reason);
        });
}

mediaInfoWin::~mediaInfoWin() = default;

void mediaInfoWin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace marlow2
