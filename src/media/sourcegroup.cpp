#include "media/sourcegroup.h"

#include "media/mediadialogs.h"
#include "media/mediapictures.h"
#include "media/places.h"
#include "media/progresswheel.h"
#include "media/volumebrowser.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace marlow2 {

namespace {

// Positions in window coordinates, as laid out at 900 x 600.
const QPoint kGroupOrigin(9, 9);
const QRect kGroup(9, 9, 883, 223);
const QRect kPlaces(17, 32, 124, 192);
const QRect kPathLine(146, 8, 721, 18);
const QRect kBrowser(146, 32, 739, 192);
const QRect kWheel(866, 7, 16, 16);
const QPoint kPageOrigin(6, 8);

const QColor kPlacesBackground(214, 221, 229);

} // namespace

SourceGroup::SourceGroup(QWidget *page)
    : QGroupBox(QStringLiteral("Source"), page),
      m_placesListBox(new QTreeWidget(this)),
      m_fileFullpathText(new QLabel(QStringLiteral("Path:"), this)),
      m_volumeBrowser(new VolumeBrowser(this)),
      m_progressWheel1(new ProgressWheel(page))
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    const QFont plain = page ? page->font() : QFont();
    m_placesListBox->setFont(plain);
    m_fileFullpathText->setFont(plain);
    m_volumeBrowser->setFont(plain);

    setGeometry(kGroup.translated(-kPageOrigin));
    m_progressWheel1->setGeometry(kWheel.translated(-kPageOrigin));
    m_progressWheel1->hide();

    // The places list: seven fixed rows, one column headed "Places".
    m_placesListBox->setColumnCount(1);
    m_placesListBox->setHeaderLabels({QStringLiteral("Places")});
    m_placesListBox->header()->setSectionsClickable(false);
    m_placesListBox->header()->setStretchLastSection(true);
    m_placesListBox->setRootIsDecorated(false);
    m_placesListBox->setItemsExpandable(false);
    m_placesListBox->setSortingEnabled(false);
    m_placesListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    m_placesListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_placesListBox->setDragEnabled(false);
    m_placesListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_placesListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_placesListBox->setIconSize(QSize(16, 16));
    QPalette palette = m_placesListBox->palette();
    palette.setColor(QPalette::Base, kPlacesBackground);
    palette.setColor(QPalette::AlternateBase, kPlacesBackground);
    m_placesListBox->setPalette(palette);
    for (int row = 0; row < media::placeCount; ++row) {
        const auto place = media::Place(row);
        auto *item = new QTreeWidgetItem(QStringList{media::placeText(place)});
        item->setIcon(0, media::picture(media::placePicture(place)));
        item->setSizeHint(0, QSize(-1, 25));
        m_placesListBox->addTopLevelItem(item);
    }
    // The mouse wheel never scrolls the places list.
    m_placesListBox->viewport()->installEventFilter(this);

    m_fileFullpathText->setTextFormat(Qt::PlainText);
    m_fileFullpathText->setTextInteractionFlags(Qt::NoTextInteraction);

    m_volumeBrowser->setIconSize(QSize(16, 16));

    m_placesListBox->setEnabled(false);
    m_volumeBrowser->setEnabled(false);

    connect(m_placesListBox, &QTreeWidget::itemSelectionChanged, this, &SourceGroup::placesListBox_Change);
    connect(m_volumeBrowser, &VolumeBrowser::pathShown, this, [this](const QString &path) {
        m_fileFullpathText->setText(QStringLiteral("Path: ") + path);
    });
    connect(m_volumeBrowser, &VolumeBrowser::cannotOpen, this, [this] {
        media::showMessage(this, QStringLiteral("Cannot open."));
    });
    connect(m_volumeBrowser, &VolumeBrowser::listingStarted, this, [this] { setListing(true); });
    connect(m_volumeBrowser, &VolumeBrowser::listingFinished, this, [this] { setListing(false); });
    layoutControls();
    // The browser opens with the mounted volumes, the path line on the last of them.
    m_volumeBrowser->OpenList();
}

void SourceGroup::layoutControls()
{
    // Left and top locked for the places list; the path line and the browser also follow
    // the right edge; the wheel moves with it.
    const int grow = width() - kGroup.width();
    m_placesListBox->setGeometry(kPlaces.translated(-kGroupOrigin));
    m_fileFullpathText->setGeometry(kPathLine.translated(-kGroupOrigin).adjusted(0, 0, grow, 0));
    m_volumeBrowser->setGeometry(kBrowser.translated(-kGroupOrigin).adjusted(0, 0, grow, 0));
    m_progressWheel1->setGeometry(kWheel.translated(-kPageOrigin).translated(grow, 0));
}

void SourceGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    layoutControls();
}

bool SourceGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_placesListBox->viewport() && event->type() == QEvent::Wheel)
        return true;
    return QGroupBox::eventFilter(watched, event);
}

void SourceGroup::enableLists()
{
    m_placesListBox->setEnabled(true);
    m_volumeBrowser->setEnabled(true);
}

void SourceGroup::setListing(bool listing)
{
    m_placesListBox->setEnabled(!listing);
    m_volumeBrowser->setEnabled(!listing);
    m_progressWheel1->setVisible(listing);
}

QString SourceGroup::placeFolder(int row) const
{
    return media::placeFolder(media::Place(row), m_contentFolder ? m_contentFolder() : QString());
}

void SourceGroup::placesListBox_Change()
{
    const QList<QTreeWidgetItem *> selected = m_placesListBox->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_placesListBox->indexOfTopLevelItem(selected.constFirst());
    if (row < 0)
        return;
    if (media::Place(row) == media::Place::Devices) {
        m_volumeBrowser->listVolumes();
        return;
    }
    pl = placeFolder(row);
    placesChoose(pl);
    m_volumeBrowser->drPath = pl;
}

void SourceGroup::placesChoose(const QString &path)
{
    m_volumeBrowser->listFolder(path);
}

} // namespace marlow2
