#include "media/mediainfowin.h"

#include "core/folders.h"
#include "core/safefile.h"
#include "media/mediadialogs.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace marlow2 {

mediaInfoWin::mediaInfoWin(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow),
      m_infoListbox(new QTreeWidget(this)),
      m_saveTextButton(new QPushButton(QStringLiteral("Save to text file"), this))
{
    setWindowTitle(QStringLiteral("Detail"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(470, 600);
    setMinimumSize(470, 400);
    setMaximumSize(32000, 32000);

    m_infoListbox->setColumnCount(2);
    m_infoListbox->setHeaderHidden(true);
    m_infoListbox->setRootIsDecorated(false);
    m_infoListbox->setItemsExpandable(false);
    m_infoListbox->setUniformRowHeights(true);
    m_infoListbox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_infoListbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_infoListbox->setDragEnabled(false);
    m_infoListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_infoListbox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_infoListbox->header()->setStretchLastSection(true);
    m_infoListbox->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_infoListbox->setColumnWidth(0, 200);
    m_infoListbox->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_saveTextButton->setAutoDefault(false);
    m_saveTextButton->setDefault(false);
    setTabOrder(m_infoListbox, m_saveTextButton);
    connect(m_saveTextButton, &QPushButton::clicked, this, &mediaInfoWin::saveTextButton_Action);
    layoutControls();
}

void mediaInfoWin::layoutControls()
{
    // Laid out at 470 x 600: the list locked on all four edges, the button on the right
    // and bottom edges.
    const int w = width();
    const int h = height();
    m_infoListbox->setGeometry(7, -1, qMax(0, w - 14), qMax(0, h - 52));
    m_saveTextButton->setGeometry(w - 125, h - 41, 118, 20);
}

void mediaInfoWin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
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
    m_infoListbox->clear();
    const QList<media::ReportRow> rows = media::parseMediaReport(report);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const media::ReportRow &row : rows)
        items.append(new QTreeWidgetItem(QStringList{row.label, row.value}));
    m_infoListbox->addTopLevelItems(items);
}

void mediaInfoWin::clearReport()
{
    m_report.clear();
    m_infoListbox->clear();
}

void mediaInfoWin::saveTextButton_Action()
{
    saveTxtFile();
}

void mediaInfoWin::saveTxtFile()
{
    const QString path = media::chooseSaveFile(this, QString(), folders::documentsFolder(),
                                               QStringLiteral("Untitled.txt"),
                                               QStringLiteral("Text file (*.txt *.TXT)"));
    if (path.isEmpty())
        return;
    // The report is written whole through a temporary file: a failure leaves the file that
    // was there untouched, and the operator is told instead of being told it worked.
    QString error;
    if (writeFileAtomically(path, m_report, &error))
        media::showMessage(this, QStringLiteral("File save completed."));
    else
        media::showMessage(this, QStringLiteral("The file could not be saved."), error);
}

void mediaInfoWin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace marlow2
